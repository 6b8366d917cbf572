/*
 * Keeps a dialog from closing over unsaved changes and builds its save and close buttons. A
 * Gardien, child of the dialog, holds the snapshot of the fields, an optional extra test and the
 * save function; the functions here find it again from the dialog alone. The window's close
 * request, Escape and the close button all go through confirmer_fermeture, which compares, asks
 * and saves if told to. The snapshot must be taken once the fields are filled, and marquer_sauve
 * renews it after a save; without one the dialog closes with no question.
 */
#include "gestion.h"

#include "consultation.h"
#include "demandes.h"
#include "filet.h"
#include "style.h"

#include "moteur/commun/horloge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <stdexcept>

namespace app::gestion {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("gestion", texte); }

// What the guard keeps on a dialog: the snapshot, the save used by the close
// button and Escape, and the status label. It watches the dialog's close
// requests as an event filter.
class Gardien : public QObject {
public:
    // As a child of the dialog, the guard is destroyed with it, so dlg_ needs no check and nobody
    // has to delete the guard.
    explicit Gardien(QDialog* dlg) : QObject(dlg), dlg_(dlg) {
        setObjectName(QStringLiteral("_gardien"));
        dlg->installEventFilter(this);
    }

    // Empty until a function below sets it; confirmer_fermeture takes that as nothing to guard.
    std::optional<Instantane> instantane;
    std::function<bool()> autre_modification;
    // The fields are not compared: `autre_modification` alone tells.
    bool test_seul = false;
    SurSauver sur_sauver;
    // Becomes null by itself if the label is destroyed before the dialog, so lbl_statut doesn't
    // hand out a dead pointer.
    QPointer<QLabel> statut;

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj != dlg_) return false;
        if (ev->type() == QEvent::Close) return refuser(ev);
        // QDialog answers this key with reject(), so the question has to come before the dialog
        // sees the key.
        if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->matches(QKeySequence::Cancel)) {
            return refuser(ev);
        }
        return false;
    }

private:
    // Consumes the request when the guard keeps the window open; otherwise
    // lets the dialog close as usual.
    bool refuser(QEvent* ev) {
        bool permis = true;
        // permis stays true if the question itself raises: sous_filet reports the error and the
        // user can still leave the window.
        sous_filet([&] { permis = confirmer_fermeture(dlg_, sur_sauver); });
        if (permis) return false;
        // Returning true isn't enough: QWidget::close reads the event's accepted flag, and the
        // event starts out accepted.
        ev->ignore();
        return true;
    }

    QDialog* dlg_;
};


// Runs again when the dialog is shown: the dialog picks its default among
// the auto-default buttons then, and the buttons made since are included.
class SansDefaut : public QObject {
public:
    explicit SansDefaut(QDialog* dlg) : QObject(dlg), dlg_(dlg) {
        setObjectName(QStringLiteral("_sans_defaut"));
        dlg->installEventFilter(this);
    }

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (obj == dlg_ && ev->type() == QEvent::Show) retirer_defauts(*dlg_);
        return false;
    }

private:
    QDialog* dlg_;
};

Gardien* gardien(QDialog* dlg) {
    // Neither helper class declares Q_OBJECT, so findChild's type test is QObject's own and would
    // accept any child; the object name is what singles out the guard. Searching direct children
    // only leaves out the guard of a dialog nested in this one.
    return dlg->findChild<Gardien*>(QStringLiteral("_gardien"), Qt::FindDirectChildrenOnly);
}

Gardien* gardien_ou_nouveau(QDialog* dlg) {
    Gardien* g = gardien(dlg);
    return g ? g : new Gardien(dlg);
}

// Appends one entry for each widget of class W, subclasses included, in the order of the object
// tree. A field added or removed since the snapshot therefore counts as a change too.
template <class W, class Lire>
void photographier(QDialog* dlg, char genre, Instantane& etat, Lire lire) {
    for (W* w : dlg->findChildren<W*>()) etat.push_back({genre, w->objectName(), lire(w)});
}

bool a_change(QDialog* dlg, const Gardien& g) {
    // Here the snapshot is only a placeholder, so comparing it with the fields would report a
    // change for any dialog that has one.
    if (g.test_seul) return g.autre_modification && g.autre_modification();
    // Needs a snapshot: confirmer_fermeture checks for it before calling. The extra test runs only
    // when the fields are equal.
    if (_etat_champs(dlg) != *g.instantane) return true;
    return g.autre_modification && g.autre_modification();
}

}  // namespace

Instantane _etat_champs(QDialog* dlg) {
    Instantane etat;
    // The search goes down through all levels, so the inner line edit of a spin box is recorded
    // here as well as under its own kind: a spin box at 5 gives one "5" under 'l' and another
    // under 's'. State held by other widgets, such as a radio button, isn't recorded and has to
    // come through autre_modification.
    photographier<QLineEdit>(dlg, 'l', etat, [](QLineEdit* w) { return w->text(); });
    photographier<QTextEdit>(dlg, 't', etat, [](QTextEdit* w) { return w->toPlainText(); });
    photographier<QComboBox>(dlg, 'c', etat, [](QComboBox* w) { return w->currentText(); });
    photographier<QCheckBox>(dlg, 'x', etat, [](QCheckBox* w) { return QString::number(w->isChecked()); });
    photographier<QSpinBox>(dlg, 's', etat, [](QSpinBox* w) { return QString::number(w->value()); });
    photographier<QDateEdit>(dlg, 'd', etat, [](QDateEdit* w) { return w->date().toString(Qt::ISODate); });
    return etat;
}

std::optional<Instantane> _instantane(QDialog* dlg) {
    const Gardien* g = gardien(dlg);
    return g ? g->instantane : std::nullopt;
}

void surveiller_modifications(QDialog* dlg, std::function<bool()> autre_modification) {
    Gardien* g = gardien_ou_nouveau(dlg);
    g->instantane = _etat_champs(dlg);
    // A call without a test keeps the one given earlier, so the snapshot can be taken again on its
    // own.
    if (autre_modification) g->autre_modification = std::move(autre_modification);
}

void garder_par_test(QDialog* dlg, std::function<bool()> a_change, SurSauver sur_sauver) {
    Gardien* g = gardien_ou_nouveau(dlg);
    // Never compared, but it must exist: confirmer_fermeture lets a dialog without a snapshot
    // close unasked.
    g->instantane = Instantane{};
    g->test_seul = true;
    g->autre_modification = std::move(a_change);
    g->sur_sauver = std::move(sur_sauver);
}

// In a consultation nothing can be saved: the question says so, and only
// offers to leave the changes or to stay with them.
Reponse _demander_sans_enregistrer(QDialog* dlg, const QString& raison) {
    Boite b;
    b.parent = dlg;
    b.icone = QMessageBox::Question;
    b.titre = tr_("Modifications non enregistrées");
    b.texte = tr_("Vous avez changé quelque chose, mais rien ne peut être enregistré ici : %1\n\nFermer quand même? "
                  "Vos changements seront perdus.")
                  .arg(raison);
    b.boutons = {BoutonBoite::propre(tr_("Fermer sans enregistrer"), QMessageBox::DestructiveRole),
                 BoutonBoite::propre(tr_("Annuler"), QMessageBox::RejectRole)};
    // Positions in b.boutons: both Enter and Escape choose to stay, so losing the changes takes a
    // deliberate click.
    b.defaut = 1;
    b.echappement = 1;
    return demandes().boite(b) == 0 ? Reponse::ignorer : Reponse::annuler;
}

Reponse _demander_sauver(QDialog* dlg) {
    if (const std::optional<QString> raison = consultation::raison()) return _demander_sans_enregistrer(dlg, *raison);
    Boite b;
    b.parent = dlg;
    b.icone = QMessageBox::Question;
    b.titre = tr_("Modifications non enregistrées");
    b.texte = tr_("Vous avez changé quelque chose sans l'enregistrer.\n\nVoulez-vous enregistrer avant de fermer?");
    // The message's own label only: the icon's label, given the same width,
    // would push the text 340 pixels away from the icon.
    b.feuille_style = QStringLiteral("QLabel#qt_msgbox_label{min-width:%1px}QPushButton{padding:6px 18px}")
                          .arg(style::a_l_echelle(340));
    b.boutons = {BoutonBoite::propre(tr_("Enregistrer"), QMessageBox::AcceptRole),
                 BoutonBoite::propre(tr_("Ne pas enregistrer"), QMessageBox::DestructiveRole),
                 BoutonBoite::propre(tr_("Annuler"), QMessageBox::RejectRole)};
    // Again positions in b.boutons: Enter saves and Escape stays in the window. The switch below
    // relies on the same order, and an answer other than 0 or 1 keeps the window open.
    b.defaut = 0;
    b.echappement = 2;
    switch (demandes().boite(b)) {
    case 0:
        return Reponse::enregistrer;
    case 1:
        return Reponse::ignorer;
    default:
        return Reponse::annuler;
    }
}

bool confirmer_fermeture(QDialog* dlg, const SurSauver& sur_sauver) {
    const Gardien* g = gardien(dlg);
    if (g == nullptr || !g->instantane) return true;
    try {
        if (!a_change(dlg, *g)) return true;
    } catch (...) {
        return true;
    }
    switch (_demander_sauver(dlg)) {
    case Reponse::annuler:
        return false;
    case Reponse::ignorer:
        return true;
    case Reponse::enregistrer:
        break;
    }
    // Closing needs a save that says it succeeded. If sur_sauver returns false, say for a field it
    // refuses, the window stays open with the changes in it; if it raises, sous_filet shows the
    // error and the window stays as well.
    bool ecrit = false;
    if (!sous_filet([&] { ecrit = sur_sauver(); })) return false;
    return ecrit;
}

QDialogButtonBox* boutons_sauver_sortir(QDialog* dlg, SurSauver sur_sauver) {
    Gardien* g = gardien_ou_nouveau(dlg);
    // The label belongs to the dialog but is put in no layout here; the caller gets it from
    // lbl_statut and places it.
    auto* statut = new QLabel(dlg);
    statut->setStyleSheet(QStringLiteral("color:#067647;font-weight:600"));
    g->statut = statut;

    auto* boite = new QDialogButtonBox(dlg);
    // ActionRole makes the button box emit neither accepted nor rejected, so saving leaves the
    // dialog open.
    QPushButton* enregistrer = style::primaire(boite->addButton(tr_("&Enregistrer"), QDialogButtonBox::ActionRole));
    enregistrer->setObjectName(QStringLiteral("b_enregistrer"));
    consultation::relier(enregistrer, &QPushButton::clicked, dlg, [sur_sauver] { sur_sauver(); });
    boite->addButton(tr_("Fe&rmer"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("b_sortir"));
    // The dialog ends with accept() even when the user chose to drop the changes, so an Accepted
    // result doesn't prove that anything was saved.
    QObject::connect(boite, &QDialogButtonBox::rejected, dlg, garde([dlg, sur_sauver] {
                         if (confirmer_fermeture(dlg, sur_sauver)) dlg->accept();
                     }));
    // Moved only now, because both handlers above took their own copies first.
    g->sur_sauver = std::move(sur_sauver);
    sans_bouton_par_defaut(dlg);
    return boite;
}

void retirer_defauts(const QWidget& racine) {
    for (QPushButton* b : racine.findChildren<QPushButton*>()) {
        // Both flags have to go: push buttons in a dialog are auto-default from the start, and
        // Enter typed in a field would press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void sans_bouton_par_defaut(QDialog* dlg) {
    retirer_defauts(*dlg);
    // Looked up by name first, so calling this several times installs a single filter.
    if (!dlg->findChild<SansDefaut*>(QStringLiteral("_sans_defaut"), Qt::FindDirectChildrenOnly)) new SansDefaut(dlg);
}

// To be called after a successful save, once boutons_sauver_sortir or definir_lbl_statut has
// provided a label. A label found means that a guard exists, which is why the guard is used below
// without a null test.
void marquer_sauve(QDialog* dlg) {
    QLabel* statut = lbl_statut(dlg);
    if (statut == nullptr) throw std::logic_error("marquer_sauve sans boutons_sauver_sortir");
    statut->setText(tr_("Sauvegardé ✓ ") + moteur::horloge::maintenant().toString(QStringLiteral("HH:mm")));
    Gardien* g = gardien(dlg);
    if (!g->instantane || g->test_seul) return;
    try {
        // Makes the saved values the new reference: a name changed from "A" to "B" and saved no
        // longer triggers the question on closing.
        g->instantane = _etat_champs(dlg);
    } catch (...) {
    }
}

// Null when the dialog has no guard, when no label was given, or when the label has been
// destroyed.
QLabel* lbl_statut(QDialog* dlg) {
    const Gardien* g = gardien(dlg);
    return g ? g->statut.data() : nullptr;
}

// Creates the guard if needed; that alone doesn't hold the dialog back, since the snapshot is
// still empty.
void definir_lbl_statut(QDialog* dlg, QLabel* label) { gardien_ou_nouveau(dlg)->statut = label; }

}  // namespace app::gestion
