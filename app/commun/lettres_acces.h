#pragma once
// Every button of a question box answers to Alt and a letter, as every
// window's buttons do: a button whose text has no access letter is given the
// first free letter of its words, else of its other letters. A letter the
// program chose stays; two buttons never share one.

class QMessageBox;

namespace app {

// Its buttons and its box to tick.
void donner_des_lettres(QMessageBox& boite);

}  // namespace app
