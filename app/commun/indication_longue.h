#pragma once
// An empty text of several lines writes its placeholder wrapped at its
// width and cuts what its height does not hold: a window short of room, a
// narrow screen or a larger text squeezed such fields below the hint that
// tells a new user what to type there. Held, the field is never lower than
// its placeholder needs at its present width, in its present font.

class QPlainTextEdit;
class QTextEdit;

namespace app::indication_longue {

// From now on, whatever its placeholder, width or font becomes; its own
// maximum height grows where the placeholder needs more.
void tenir(QTextEdit* champ);
void tenir(QPlainTextEdit* champ);

}  // namespace app::indication_longue
