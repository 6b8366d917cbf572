#pragma once
// The end-user agreement: read to the end, signed by name, ticked and
// accepted; the engine keeps the version, the text and the name as proof.

#include <QDialog>

#ifndef Q_MOC_RUN
#include "moteur/stockage/bd.h"
#endif

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace app::demarrage {

// The agreement's text, shown and archived as it stands.
extern const char CLUF_TEXTE[];

// The same text as it is read on screen and printed: each paragraph and each
// lettered item on one line that wraps at the view's width, whatever the text
// size; the archived lines keep their fixed breaks.
QString texte_a_lire(const QString& archive);

class DialogueCLUF : public QDialog {
public:
    explicit DialogueCLUF(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    // The scroll rule: the box becomes available at the end of the text
    // (within 2 steps) and stays so.
    void _defile(int valeur);
    void _maj_accepter();
    void _imprimer();
    void _accepter();

    moteur::bd::Connexion& conn;
    QPlainTextEdit* texte = nullptr;
    QLineEdit* nom = nullptr;
    QCheckBox* case_ = nullptr;
    QDialogButtonBox* boutons = nullptr;
    QPushButton* b_imprimer = nullptr;
    QPushButton* b_accepter = nullptr;
    QPushButton* b_refuser = nullptr;
};

}  // namespace app::demarrage
