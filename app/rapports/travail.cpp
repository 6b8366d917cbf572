/*
 * Holds the steps that report actions share: the one-run guard, long work under a please-wait box,
 * the period dialog and the opening of a result's folder. Work is passed in as a function; an
 * exception from it is kept, the box is destroyed, and then `avertir_echec` shows the message. The
 * guards share one set of action names, and the dialog and its check share the same two date
 * fields.
 */
#include "travail.h"

#include "app/commun/chemin_affiche.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QSet>
#include <QUrl>

namespace app::rapports {

namespace {
// One set for the whole process, created at the first call. It has no lock, so guards are to be
// taken and released on one thread.
QSet<QString>& actions_en_cours() {
    static QSet<QString> en_cours;
    return en_cours;
}
}  // namespace

TravailUnique::TravailUnique(QString nom) : nom_(std::move(nom)) {
    // A name already present leaves `pris_` false, which the caller must test before working.
    if (actions_en_cours().contains(nom_)) return;
    actions_en_cours().insert(nom_);
    pris_ = true;
}

TravailUnique::~TravailUnique() {
    // A refused guard must not remove the name: if "paquet" is running and a second start is
    // turned away, the end of that second guard would otherwise free the name still held by the
    // first.
    if (pris_) actions_en_cours().remove(nom_);
}

bool TravailUnique::en_cours(const QString& nom) { return actions_en_cours().contains(nom); }

void avertir_echec(QWidget* parent, const QString& titre, std::exception_ptr echec) noexcept {
    try {
        // Rethrowing gives back the exception's type, and with it its text. `echec` must not be
        // null. What does not derive from `std::exception` gets no warning box and goes to
        // `signaler_exception_courante`.
        std::rethrow_exception(echec);
    } catch (const std::exception& e) {
        // Showing the box may itself throw, and out of a `noexcept` function that would end the
        // program.
        try {
            avertissement(parent, titre, texte_echec(e));
        } catch (...) {
            signaler_exception_courante();
        }
    } catch (...) {
        signaler_exception_courante();
    }
}

bool sous_patience(QWidget* parent, const QString& titre, const QString& message,
                   const std::function<void()>& travail, std::optional<int> delai_ms) noexcept {
    std::exception_ptr echec;
    try {
        // The box is a temporary: it is destroyed as the statement ends or as an exception leaves
        // it, hence before the handler and the warning below.
        style::Patience(parent, message, delai_ms).executer(travail);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec) return true;
    avertir_echec(parent, titre, echec);
    return false;
}

Issue sous_progression(QWidget* parent, const QString& titre, const QString& message, const QString& si_annule,
                       const std::function<void(style::Patience&)>& travail, style::Patience::Compte compte) noexcept {
    std::exception_ptr echec;
    try {
        style::Patience patience(parent, message, 0);
        patience.annulable().compter_en(compte);
        // The work receives the box itself, to count on it and learn of a cancel.
        patience.executer([&] { travail(patience); });
        return Issue::Faite;
    } catch (const moteur::TravailAnnule&) {
        // Caught ahead of the general handler, or a cancel would be shown as a failure. `patience`
        // is already destroyed here, so this message does not appear over the box.
        try {
            information(parent, titre, si_annule);
        } catch (...) {
            signaler_exception_courante();
        }
        return Issue::Annulee;
    } catch (...) {
        echec = std::current_exception();
    }
    avertir_echec(parent, titre, echec);
    return Issue::Echouee;
}

widgets_dates::ChampDate* champ_date(QDate date, QWidget* parent) {
    // Owned by `parent` through Qt; the caller does not delete it.
    auto* champ = new widgets_dates::ChampDate(parent);
    champ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    champ->setCalendarPopup(true);
    champ->setDate(date);
    return champ;
}

std::string iso(const widgets_dates::ChampDate* champ) {
    return champ->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

bool periode_lisible(QWidget& dialogue, widgets_dates::ChampDate& du, widgets_dates::ChampDate& au,
                     const QString& titre) {
    // The fields are checked before they are compared, since the order of two dates means nothing
    // while one is unreadable.
    if (!widgets_dates::dates_lisibles(dialogue, titre)) return false;
    // Equal dates pass, as a period of one day. "Du" 2025-04-01 with "Au" 2025-03-31 fails and
    // sends the focus to "Au".
    if (au.date() >= du.date()) return true;
    avertissement(&dialogue, titre,
                  QCoreApplication::translate("rapports",
                                              "Au : le %1 vient avant le %2 du champ « Du » — la période est à "
                                              "l'envers et ne compterait aucun jour.\n\nCorrigez les dates : rien "
                                              "n'a été fait.")
                      .arg(widgets_dates::en_lettres(au.date()), widgets_dates::en_lettres(du.date())));
    au.setFocus(Qt::OtherFocusReason);
    return false;
}

std::vector<std::string> cles_cochees(const std::vector<std::pair<std::string, QCheckBox*>>& cases) {
    std::vector<std::string> cles;
    for (const auto& [cle, boite] : cases) {
        // The pointers are followed unchecked, so each must still name a living box; with none
        // ticked the result is empty.
        if (boite->isChecked()) cles.push_back(cle);
    }
    return cles;
}

DialoguePeriode::DialoguePeriode(const QString& titre, const std::string& du, const std::string& au, QWidget* parent,
                                 const QString& explication)
    : QDialog(parent), form_(new QFormLayout(this)) {
    setWindowTitle(titre);
    if (!explication.isEmpty()) {
        auto* texte = new QLabel(explication, this);
        texte->setWordWrap(true);
        form_->addRow(texte);
    }
    // The texts must be ISO dates such as "2025-03-31": another form parses to an invalid date.
    du_ = champ_date(QDate::fromString(QString::fromStdString(du), Qt::ISODate), this);
    du_->setObjectName(QStringLiteral("du"));
    au_ = champ_date(QDate::fromString(QString::fromStdString(au), Qt::ISODate), this);
    au_->setObjectName(QStringLiteral("au"));
    form_->addRow(QCoreApplication::translate("FenetrePrincipale", "Du"), du_);
    form_->addRow(QCoreApplication::translate("FenetrePrincipale", "Au"), au_);
}

// The `rapports::` is needed: the bare name would find this member, which takes no arguments.
bool DialoguePeriode::periode_lisible() { return rapports::periode_lisible(*this, *du_, *au_, windowTitle()); }

// To be called after the other rows, as `addRow` puts the buttons at the bottom. "Ok" keeps its
// accepting role under its new text, and accepting does not check the dates: the caller does, with
// `periode_lisible`.
void DialoguePeriode::ajouter_boutons(const QString& verbe) {
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    boutons->button(QDialogButtonBox::Ok)->setText(verbe);
    boutons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("FenetrePrincipale", "Annuler"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form_->addRow(boutons);
}

// Qt reads the narrow text as UTF-8, and `chemin_de` writes it back the same way.
QString texte_chemin(const std::filesystem::path& chemin) { return QString::fromStdString(chemin.string()); }
std::filesystem::path chemin_de(const QString& texte) { return std::filesystem::path(texte.toStdString()); }

QString ouvrir_dossier_de(const std::filesystem::path& fichier, bool est_dossier) {
    const std::filesystem::path dossier = est_dossier ? fichier : fichier.parent_path();
    // The opening is tried even if the caller drops the returned text; its outcome picks the
    // sentence.
    const bool ouvert = demandes().ouvrir_url(QUrl::fromLocalFile(texte_chemin(dossier)));
    const char* phrase = ouvert ? "Son dossier s'ouvre :\n%1" : "Vous le trouverez dans ce dossier :\n%1";
    return QCoreApplication::translate("rapports", phrase).arg(chemin_affiche(dossier));
}

}  // namespace app::rapports
