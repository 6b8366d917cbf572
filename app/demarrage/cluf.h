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
