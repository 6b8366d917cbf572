/*
 * Creates a tax from a ready-made model or from typed fields, after settling what happens to the
 * clients it would be charged to. _modele_change fills the fields, and _sauver normalises the
 * code, refuses a duplicate and calls demander_exemption when clients are concerned. The answer is
 * collected before anything is written; the tax and its possible exemptions are then created in
 * one action.
 */
#include "dialogue_nouvelle_taxe.h"

#include "app/commun/libelles.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/commun/style.h"
#include "formulaire_defilant.h"

#include "moteur/documents/enregistrement.h"
#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace app::parametres {

DialogueNouvelleTaxe::DialogueNouvelleTaxe(moteur::bd::Connexion& conn_, QWidget* parent)
    : QDialog(parent), conn(conn_) {
    setWindowTitle(tr("Ajouter une taxe"));
    QFormLayout* f = formulaire_defilant(this);
    modele = new QComboBox;
    modele->setObjectName(QStringLiteral("modele"));
    // The item data is the code that _modele_change looks up in TAXES_QC, so the two must match.
    modele->addItem(tr("🍁 TPS — taxe fédérale (5 %)"), QStringLiteral("TPS"));
    modele->addItem(tr("⚜ TVQ — taxe du Québec (9.975 %)"), QStringLiteral("TVQ"));
    // Has no item data: its empty key is how _modele_change recognises the free entry.
    modele->addItem(tr("Autre taxe (je remplis moi-même)"));
    // Connected after the items are added: the first addItem moves the index from -1 to 0, and the
    // slot would then run before code, nom and ordre exist.
    connect(modele, &QComboBox::currentIndexChanged, this, [this] { _modele_change(); });
    code = new QLineEdit;
    code->setObjectName(QStringLiteral("code"));
    nom = new QLineEdit;
    nom->setObjectName(QStringLiteral("nom"));
    ordre = new QSpinBox;
    ordre->setObjectName(QStringLiteral("ordre"));
    ordre->setRange(1, 9);

    f->addRow(tr("Modèle"), modele);
    code->setPlaceholderText(tr("ex. TVH"));
    f->addRow(libelles::obligatoire(tr("Code"), code), code);
    f->addRow(tr("Nom"), nom);
    f->addRow(tr("Ordre d'application"), ordre);
    auto* note = new QLabel(tr("Au Québec : TPS en premier, TVQ ensuite — les deux sur le sous-total. Vous saisirez le "
                               "taux à l'étape suivante.\n⚖ Sous toute réserve — pour votre situation, parlez-en à "
                               "votre comptable."));
    note->setWordWrap(true);
    note->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    f->addRow(QString(), note);
    f->addRow(QString(), libelles::legende_obligatoire(this));
    f->addRow(QString(), gestion::boutons_sauver_sortir(this, [this] { return _sauver(); }));
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
    f->addRow(QString(), gestion::lbl_statut(this));
    // Fills the fields for the first model, whose selection happened before the signal was
    // connected.
    _modele_change();
}

// Choosing a ready-made model overwrites whatever the three fields held; they remain editable
// afterwards.
void DialogueNouvelleTaxe::_modele_change() {
    const QString cle = modele->currentData().toString();
    if (cle.isEmpty()) return;
    for (const auto& t : moteur::taxes::TAXES_QC) {
        if (QString::fromStdString(t.code) != cle) continue;
        code->setText(cle);
        nom->setText(QString::fromStdString(t.nom));
        ordre->setValue(static_cast<int>(t.ordre));
    }
}

// Words the question from client counts, asks it, and returns the decision without writing it.
// There are three outcomes: no value to go back to the dialog, an Exemption left at false to
// charge the clients, or one set to true with the reason typed.
std::optional<DialogueNouvelleTaxe::Exemption> DialogueNouvelleTaxe::demander_exemption(
    const QString& code, const std::vector<std::int64_t>& clients) {
    const bool un = clients.size() == 1;
    const std::optional<std::int64_t> comptoir = moteur::enregistrement::client_occasionnel(conn);
    const bool occasionnel = comptoir && std::find(clients.begin(), clients.end(), *comptoir) != clients.end();
    // Out of how many active clients: the province of some decides, the
    // others are exempt already.
    const moteur::provinces::Repartition situes = moteur::provinces::selon_province(conn, code.toStdString());
    // Clients whose province settles the matter, whether they will pay or not. They are counted
    // apart so that they are not announced as already exempt.
    const std::size_t decides = situes.assujettis.size() + situes.hors.size();
    const auto actifs = static_cast<std::size_t>(moteur::clients::nombre_actifs(conn));
    const bool seuls = actifs <= clients.size();
    // What remains once the clients asked about and those settled by province are taken out. With
    // 10 active clients, 3 asked about, 2 who will pay and 1 outside, 4 are already exempt. The
    // comparison comes first because these counts are unsigned: a negative difference would wrap
    // to a huge number.
    const std::size_t autres = actifs > clients.size() + decides ? actifs - clients.size() - decides : 0;
    // Added to the plural wordings; a lone occasional client has a phrase of its own below.
    const QString compris = occasionnel && !un ? tr(" (le client occasionnel compris)") : QString();
    // The order of the tests matters: the occasional client alone is named as such even when no
    // other client is active. With 3 clients out of 10, the last case gives "de 3 de vos 10
    // clients actifs".
    const QString qui = un && occasionnel ? tr("de votre client occasionnel (ventes sans fiche)")
                        : un && seuls     ? tr("de votre client actif")
                        : un              ? tr("d'un de vos %1 clients actifs").arg(actifs)
                        : seuls           ? tr("de vos %1 clients actifs%2").arg(clients.size()).arg(compris)
                                          : tr("de %1 de vos %2 clients actifs%3").arg(clients.size()).arg(actifs).arg(compris);
    // "Votre autre client actif" is right when a single client remains besides those asked about;
    // if the province has settled others, the wording becomes "un autre de vos clients actifs".
    const QString exemptes = autres == 0 ? (un ? tr("il n'en est pas exempté.") : tr("aucun n'en est exempté."))
                             : autres == 1 && decides == 0 ? tr("votre autre client actif en est déjà exempté.")
                             : autres == 1 ? tr("un autre de vos clients actifs en est déjà exempté.")
                                           : tr("vos %1 autres clients actifs en sont déjà exemptés.").arg(autres);
    QString province;
    const std::size_t hors = situes.hors.size(), assujettis = situes.assujettis.size();
    // Each sentence begins with a space because it is appended to the finished one. A count of
    // zero adds nothing.
    if (hors == 1) province += tr(" Elle ne s'applique pas à un autre, vu sa province.");
    if (hors > 1) province += tr(" Elle ne s'applique pas à %1 autres, vu leur province.").arg(hors);
    if (assujettis == 1) province += tr(" Un autre la paiera, vu sa province.");
    if (assujettis > 1) province += tr(" %1 autres la paieront, vu leur province.").arg(assujettis);
    Boite b;
    b.parent = this;
    b.icone = QMessageBox::Question;
    b.titre = tr("Taxe");
    b.texte = tr("Dès qu'elle aura un taux, la taxe %1 s'ajoutera aux factures %2 : %3").arg(code, qui, exemptes) + province +
              QStringLiteral("\n\n") +
              (un ? tr("Si elle ne s'applique pas à lui (la TVH, au taux de chaque province harmonisée, ne s'applique "
                       "pas à un client du Québec, par exemple), exemptez-le maintenant : elle ne lui sera pas facturée et ses factures n'en "
                       "diront rien. Vous pourrez changer cela dans sa fiche (« Ne s'applique pas à ce client »).")
                  : tr("Si elle ne s'applique pas à eux (la TVH, au taux de chaque province harmonisée, ne s'applique "
                       "pas à un client du Québec, par exemple), exemptez-les maintenant : elle ne leur sera pas facturée et leurs "
                       "factures n'en diront rien. Vous la décocherez ensuite dans la fiche de chaque client qui la "
                       "doit (« Ne s'applique pas à ce client »).")) +
              QStringLiteral("\n\n") +
              tr("Un client exonéré par son statut (une bande, un organisme) se déclare dans sa fiche, avec le motif "
                 "qui s'imprime sur ses factures.");
    // The position of each button is its meaning: the tests on choix below take 0 as exempt and 1
    // as charge, and b.defaut points at the third. Reordering the list means changing all of them.
    b.boutons = {BoutonBoite::propre(un ? tr("Exempter ce client…") : tr("Exempter les %1 clients…").arg(clients.size()),
                                     QMessageBox::ActionRole),
                 BoutonBoite::propre(un ? tr("Continuer : il la paiera") : tr("Continuer : ils la paieront"),
                                     QMessageBox::AcceptRole),
                 BoutonBoite::propre(tr("Annuler"), QMessageBox::RejectRole)};
    // Enter decides nothing: neither charges nor exempts anyone.
    b.defaut = 2;
    const int choix = demandes().boite(b);
    // An Exemption left at its defaults still holds a value, which tells _sauver to go on and
    // charge the clients.
    if (choix == 1) return Exemption{};
    // Whatever is neither of the first two buttons counts as a cancellation.
    if (choix != 0) return std::nullopt;
    const std::optional<QString> motif = demandes().saisir_texte(
        this, tr("Taxe"),
        (un ? tr("Pourquoi la taxe %1 ne s'applique pas à ce client (noté dans sa fiche, jamais imprimé) :")
            : tr("Pourquoi la taxe %1 ne s'applique pas à ces clients (noté dans leur fiche, jamais imprimé) :"))
            .arg(code),
        tr("Client non assujetti à la taxe %1").arg(code));
    // Cancelled: back to the dialog, nothing written.
    if (!motif) return std::nullopt;
    return Exemption{true, *motif};
}

// Refusals that need no question come first, so nobody is asked about clients for a tax that
// cannot be created.
bool DialogueNouvelleTaxe::_sauver() {
    // Normalised before the duplicate check and the creation, so " tvh " is compared and stored as
    // "TVH".
    const QString c = code->text().trimmed().toUpper();
    if (c.isEmpty()) {
        avertissement(this, tr("Taxe"), tr("Le code est requis."));
        return false;
    }
    // A blank name falls back on the code.
    const QString n = nom->text().trimmed().isEmpty() ? c : nom->text().trimmed();
    if (moteur::taxes::code_existe(conn, c.toStdString())) {
        avertissement(this, tr("Taxe"), tr("Ce code existe déjà."));
        return false;
    }
    // Never charged to the existing clients unasked.
    Exemption exemption;
    // Queried by code while the tax does not exist yet. An empty list skips the question, and
    // exemption keeps its default: nobody is exempted.
    const std::vector<std::int64_t> clients = moteur::taxes::clients_assujettis(conn, c.toStdString());
    if (!clients.empty()) {
        const std::optional<Exemption> reponse = demander_exemption(c, clients);
        if (!reponse) return false;
        exemption = *reponse;
    }
    // The tax is created before the exemption that refers to its code. Both calls share one
    // action, and the question has already been answered, so no write waits on the user.
    const bool cree = agir(this, conn, tr("Taxe"), [&] {
        moteur::taxes::creer_taxe(conn, c.toStdString(), n.toStdString(), ordre->value());
        if (exemption.exempter) {
            moteur::taxes::declarer_non_applicable(conn, c.toStdString(), exemption.motif.toStdString());
        }
    });
    if (!cree) return false;
    // Set after success, so code_cree() stays empty when the user cancels or the creation fails.
    code_cree_ = c;
    accept();
    return true;
}

}  // namespace app::parametres
