/*
 * Builds the client card, fills it from a stored client, keeps its dependent fields in step and
 * gathers it into a moteur::clients::Fiche. The constructor makes the widgets, loads the client if
 * there is one, and only then connects the address and the province, so the first loading does not
 * set off the province rules. From then on an address change may move the province, the province
 * ticks the taxes that do not apply, those boxes limit the exemption boxes, and the tax sentence
 * is recomputed from fiche(). exo_taxes and taxes_hors hold the same tax codes in the same order.
 */
#include "fiche_client.h"
#include "fiche_cadre.h"

#include "app/aide/aide.h"
#include "app/commun/clavier.h"
#include "app/commun/libelles.h"
#include "app/commun/gestion.h"
#include "app/commun/style.h"

#include "moteur/documents/provinces.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/clients.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app::fiches {

namespace {

// A column of the stored row as text; empty when the base predates it.
QString colonne(const moteur::bd::Ligne& r, const char* nom) {
    // A missing column and an empty one look the same to the callers.
    return r.contient(nom) ? r[nom].qtexte() : QString();
}

bool colonne_vraie(const moteur::bd::Ligne& r, const char* nom) { return r.contient(nom) && r[nom].vrai(); }

// A value the list does not hold, such as the empty text of a missing column, leaves the current
// choice: on a freshly opened card, a client without type_cli stays on the first item,
// particulier.
void choisir_donnee(QComboBox* combo, const QString& donnee) {
    const int i = combo->findData(donnee);
    if (i >= 0) combo->setCurrentIndex(i);
}

// The tax codes by their order; none when the taxes cannot be read.
std::vector<std::string> codes_taxes(moteur::bd::Connexion& conn) {
    std::vector<std::string> codes;
    try {
        for (const moteur::taxes::TaxeDefinie& t : moteur::taxes::definies(conn)) codes.push_back(t.code);
    } catch (const moteur::Erreur&) {
        // The card still opens when the taxes cannot be read: no code simply means no exemption
        // box and no box for taxes that do not apply.
        return {};
    }
    return codes;
}

}  // namespace

DialogueClient::DialogueClient(moteur::bd::Connexion& conn_, std::optional<std::int64_t> client_id, QWidget* parent)
    : QDialog(parent), conn(conn_) {
    style::agrandissable(this);
    // An id of 0 counts as no client: cid stays empty and the card is a new one.
    if (client_id && *client_id != 0) cid = client_id;
    dernier_id = cid;
    setWindowTitle(tr("Client"));

    QFormLayout* form = cadre_fiche(this);

    construire_identite(form);
    // The tax boxes must exist before charger and suivre_changements, which both walk through
    // them.
    construire_exemptions(form);
    construire_notes(form);
    form->addRow(tr("Historique\ndes notes"), construire_journal());
    QWidget* zone_doc = construire_documents();
    form->addRow(tr("Carnet de livraison"), construire_carnet());
    form->addRow(tr("Documents"), zone_doc);
    if (cid) construire_modeles(form);
    pied_de_fiche(this, [this] { return _sauver(); });
    // The zero timer waits for the event loop, so the call runs after this constructor has filled
    // the fields.
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
    if (cid) charger(*cid, false);
    // Set after the loading and before suivre_changements, which calls _adresse_changee at once: a
    // new card's province is worked out from the address, a stored client's is left alone.
    province_suit_adresse_ = !cid;
    suivre_changements();
    // Taken after the loading, so that charger with vides_seulement can tell a kind or language
    // the user changed from one still as opened.
    type_ouverture_ = type_cli->currentData();
    langue_ouverture_ = langue->currentData();
    _recharger_carnet_liv();
    _recharger_journal();
    // The rows' places on the form, not the order of their making, give the
    // Tab order: the province and its correction after the address, the
    // delivery addresses before the documents.
    clavier::suivre_l_ecran(this);
}

void DialogueClient::construire_identite(QFormLayout* form) {
    type_cli = new QComboBox(this);
    type_cli->addItem(tr("Particulier"), QStringLiteral("particulier"));
    type_cli->addItem(tr("Entreprise"), QStringLiteral("entreprise"));
    prenom = new QLineEdit(this);
    nom_famille = new QLineEdit(this);
    nom_famille->setObjectName(QStringLiteral("nom_famille"));
    compagnie = new QLineEdit(this);
    compagnie->setPlaceholderText(tr("facultative — si remplie, c'est elle qui paraît"));
    adresse = new QLineEdit(this);
    telephone = new QLineEdit(this);
    cellulaire = new QLineEdit(this);
    courriel = new QLineEdit(this);
    courriel->setObjectName(QStringLiteral("courriel"));
    langue = new QComboBox(this);
    langue->addItem(tr("Français"), QStringLiteral("fr"));
    langue->addItem(tr("Anglais"), QStringLiteral("en"));
    po = new QCheckBox(tr("Bon de commande obligatoire sur ses factures"), this);

    form->addRow(tr("Type"), type_cli);
    form->addRow(tr("Prénom"), prenom);
    form->addRow(libelles::obligatoire(tr("Nom"), nom_famille), nom_famille);
    form->addRow(tr("Compagnie"), compagnie);
    form->addRow(tr("Adresse"), adresse);
    adresse->setObjectName(QStringLiteral("adresse"));
    construire_province(form);
    form->addRow(tr("Téléphone"), telephone);
    form->addRow(tr("Cellulaire"), cellulaire);
    form->addRow(tr("Courriel"), courriel);
    form->addRow(tr("Langue des factures"), langue);
    form->addRow(QString(), po);
}

void DialogueClient::construire_province(QFormLayout* form) {
    province = new QComboBox(this);
    province->setObjectName(QStringLiteral("province"));
    // This first item carries an empty code, which fiche() passes on as an empty province. Its
    // index, 0, is the fallback wherever no province is known.
    province->addItem(tr("Non précisée"), QString());
    for (const moteur::provinces::Province& p : moteur::provinces::toutes()) {
        province->addItem(QString::fromStdString(p.nom), QString::fromStdString(p.code));
    }
    lbl_taxes = new QLabel(this);
    lbl_taxes->setObjectName(QStringLiteral("lbl_taxes"));
    lbl_taxes->setWordWrap(true);
    lbl_taxes->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    form->addRow(tr("Province"), province);
    rangee_contradiction = new QWidget(this);
    auto* rangee = new QHBoxLayout(rangee_contradiction);
    rangee->setContentsMargins(0, 0, 0, 0);
    lbl_contradiction = new QLabel(rangee_contradiction);
    lbl_contradiction->setObjectName(QStringLiteral("lbl_contradiction"));
    lbl_contradiction->setWordWrap(true);
    lbl_contradiction->setStyleSheet("color:#B45309;font-weight:600;" + style::police(style::NOTE));
    b_province_adresse = new QPushButton(rangee_contradiction);
    b_province_adresse->setObjectName(QStringLiteral("b_province_adresse"));
    rangee->addWidget(lbl_contradiction, 1);
    rangee->addWidget(b_province_adresse, 0, Qt::AlignTop);
    // The row stays hidden until _actualiser_contradiction has something to say, but keeps its
    // place between the province and the tax sentence.
    rangee_contradiction->hide();
    form->addRow(QString(), rangee_contradiction);
    form->addRow(QString(), lbl_taxes);
}

// Slots run in the order they were connected, so the order of these lines counts: on an address
// change, _adresse_changee settles the province before _actualiser_contradiction compares the two.
void DialogueClient::suivre_changements() {
    connect(adresse, &QLineEdit::textChanged, this, [this] { _adresse_changee(); });
    connect(province, &QComboBox::currentIndexChanged, this, [this] { _province_changee(); });
    connect(adresse, &QLineEdit::textChanged, this, [this] { _actualiser_contradiction(); });
    connect(province, &QComboBox::currentIndexChanged, this, [this] { _actualiser_contradiction(); });
    connect(b_province_adresse, &QPushButton::clicked, this, [this] { _prendre_province_adresse(); });
    // activated comes from the user's own pick and not from setCurrentIndex, so a province set by
    // the address does not end the following. It also comes when the same item is picked again,
    // without currentIndexChanged, hence the refresh here.
    connect(province, &QComboBox::activated, this, [this] {
        province_suit_adresse_ = false;
        province_a_choisir_ = false;
        _actualiser_taxes();
    });
    // construire_exemptions connected _bascule_exo and _bascule_hors to these boxes earlier, so
    // the last refresh sees the boxes once they are settled.
    connect(exonere, &QCheckBox::toggled, this, [this] { _actualiser_taxes(); });
    for (const auto* boites : {&exo_taxes, &taxes_hors}) {
        for (const auto& [code, boite] : *boites) {
            connect(boite, &QCheckBox::toggled, this, [this] { _actualiser_taxes(); });
        }
    }
    // The connections see only later changes; these calls bring the display in line with what the
    // card already shows.
    _adresse_changee();
    _actualiser_taxes();
    _actualiser_contradiction();
}

void DialogueClient::_actualiser_contradiction() {
    const std::string code = province->currentData().toString().toStdString();
    const std::optional<std::string> lue = moteur::clients::province_contredite(adresse->text().toStdString(), code);
    rangee_contradiction->setVisible(lue.has_value());
    if (!lue) return;
    lbl_contradiction->setText(QString::fromStdString(moteur::clients::phrase_contradiction(*lue, code)));
    const moteur::provinces::Province* p = moteur::provinces::trouver(*lue);
    b_province_adresse->setText(tr("Mettre « %1 »").arg(QString::fromStdString(p->nom)));
    // The code travels on the button itself, so a click takes the province its text names without
    // reading the address again.
    b_province_adresse->setProperty("province", QString::fromStdString(*lue));
}

void DialogueClient::_prendre_province_adresse() {
    const int i = province->findData(b_province_adresse->property("province"));
    if (i < 0) return;
    // Cleared by hand, because setCurrentIndex does not emit activated, and cleared before it, so
    // the slots it runs already count the province as chosen.
    province_suit_adresse_ = false;
    province_a_choisir_ = false;
    province->setCurrentIndex(i);
    // The row holding the clicked button may hide once the contradiction is gone, so the focus
    // moves to the province.
    province->setFocus(Qt::OtherFocusReason);
    _actualiser_taxes();
}

void DialogueClient::_adresse_changee() {
    if (!province_suit_adresse_) return;
    // An address that tells nothing (none yet, a street and a city) leaves
    // the province to the user: Quebec would be a guess, and so would taxes.
    const std::optional<std::string> lue = moteur::provinces::de_adresse(adresse->text().toStdString());
    province_a_choisir_ = !lue;
    // An address that named a province and no longer does sends the card back to index 0, with
    // province_a_choisir_ true again.
    const int i = lue ? province->findData(QString::fromStdString(*lue)) : 0;
    // Setting the index already shown emits nothing, yet province_a_choisir_ may have changed, so
    // the sentence is refreshed directly. Otherwise the signal reaches _province_changee, which
    // refreshes it.
    if (i == province->currentIndex()) {
        _actualiser_taxes();
    } else {
        province->setCurrentIndex(i);
    }
}

void DialogueClient::_province_changee() {
    const std::string code = province->currentData().toString().toStdString();
    // Two cases leave the boxes as they are: a stored client being shown, whose boxes
    // charger_exemptions sets, and the empty code of the unspecified province.
    if (!chargement_ && !code.empty()) {
        for (const auto& [taxe, boite] : taxes_hors) {
            // The answer is true, false or none. For a client in Quebec, as the note on the card
            // describes it, TVH does not apply and is ticked, while TPS and TVQ apply and are
            // unticked. A box that becomes ticked runs _bascule_hors, which removes the matching
            // exemption.
            const std::optional<bool> applique = moteur::provinces::s_applique(taxe, code);
            if (applique) boite->setChecked(!*applique);
        }
    }
    _actualiser_taxes();
}

// The sentence comes from the card as typed, saved or not. Since fiche() reads fields from every
// section, this can run only once they are all built.
void DialogueClient::_actualiser_taxes() {
    if (!lbl_taxes) return;
    try {
        lbl_taxes->setText(QString::fromStdString(moteur::clients::phrase_taxes(conn, fiche(), province_a_choisir_)));
    } catch (const moteur::Erreur&) {
        // After an error the previous sentence may no longer match the card, so the line goes
        // blank.
        lbl_taxes->clear();
    }
}

void DialogueClient::construire_exemptions(QFormLayout* form) {
    exonere = new QCheckBox(tr("Ce client est exonéré de taxes"), this);
    exonere->setObjectName(QStringLiteral("exonere"));
    exonere->setStyleSheet(QStringLiteral("font-weight:600"));
    boite_exo_taxes = new QWidget(this);
    auto* bande = new QHBoxLayout(boite_exo_taxes);
    bande->setContentsMargins(22, 0, 0, 0);
    bande->addWidget(new QLabel(tr("Exonéré de"), boite_exo_taxes));
    // The boxes start unticked and disabled, in step with the unticked switch; activer_cases_exo
    // opens them later.
    for (const std::string& code : codes_taxes(conn)) {
        auto* boite = new QCheckBox(QString::fromStdString(code), boite_exo_taxes);
        boite->setEnabled(false);
        boite->setAccessibleName(tr("Exonéré de %1").arg(QString::fromStdString(code)));
        exo_taxes.emplace_back(code, boite);
        bande->addWidget(boite);
    }
    bande->addStretch();
    motif_exo = new QLineEdit(this);
    motif_exo->setPlaceholderText(tr("ex. Bande XYZ — certificat d'exemption no 1234"));
    motif_exo->setEnabled(false);
    auto* avis = new QLabel(
        tr("Décochez une taxe si le client n'est exonéré que de l'autre (ex. exonéré de TVQ mais paie la TPS).\n"
           "⚠ Le motif s'imprime sur chaque facture de ce client — c'est ce qui justifie l'absence de taxes en cas "
           "de vérification. Ne cochez que si vous avez la preuve (certificat, numéro d'exemption).\n"
           "⚖ Sous toute réserve — en cas de doute, parlez-en à votre comptable."),
        this);
    // The card's width is the window's, whatever the text's size: notes wrap.
    avis->setWordWrap(true);
    avis->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    // Connected while building, so loading an exempt client also goes through _bascule_exo;
    // charger_exemptions then sets the boxes as stored.
    connect(exonere, &QCheckBox::toggled, this, [this](bool on) { _bascule_exo(on); });

    boite_taxes_hors = new QWidget(this);
    boite_taxes_hors->setObjectName(QStringLiteral("boite_taxes_hors"));
    auto* bande_hors = new QHBoxLayout(boite_taxes_hors);
    bande_hors->setContentsMargins(0, 0, 0, 0);
    bande_hors->addWidget(new QLabel(tr("Ne s'applique pas à ce client"), boite_taxes_hors));
    // Made from exo_taxes rather than from a second reading of the taxes, so each exemption box
    // has its counterpart for hors() to find.
    for (const auto& [code, boite_exo] : exo_taxes) {
        auto* boite = new QCheckBox(QString::fromStdString(code), boite_taxes_hors);
        boite->setAccessibleName(tr("%1 ne s'applique pas à ce client").arg(QString::fromStdString(code)));
        taxes_hors.emplace_back(code, boite);
        bande_hors->addWidget(boite);
        // The lambda keeps its own copy of the code, since it outlives the loop's binding.
        connect(boite, &QCheckBox::toggled, this, [this, code = code](bool on) { _bascule_hors(code, on); });
    }
    bande_hors->addStretch();
    auto* avis_hors = new QLabel(
        tr("Une taxe qui ne vaut pas là où est le client (la TVH pour un client du Québec; la TPS et la TVQ pour "
           "un client d'une province harmonisée, qui paie la TVH au taux de sa province) : cochée ici, elle ne lui "
           "est pas facturée et ses factures n'en disent rien.\n"
           "Ce n'est pas une exonération. La province du client les coche d'elle-même; vous pouvez les changer."),
        this);
    avis_hors->setWordWrap(true);
    avis_hors->setStyleSheet("color:#475569;" + style::police(style::NOTE));

    form->addRow(QString(), exonere);
    form->addRow(QString(), boite_exo_taxes);
    form->addRow(tr("Motif d'exonération"), motif_exo);
    form->addRow(QString(), avis);
    form->addRow(QString(), boite_taxes_hors);
    form->addRow(QString(), avis_hors);
}

bool DialogueClient::hors(const std::string& code) const {
    for (const auto& [c, boite] : taxes_hors) {
        if (c == code) return boite->isChecked();
    }
    // A code without a box counts as applying to the client.
    return false;
}

// Changes only whether the boxes can be used, not their ticks; callers untick what must go. On an
// exempt client with TVQ marked as not applying, the TPS box is usable and the TVQ box is not.
void DialogueClient::activer_cases_exo() {
    for (const auto& [code, boite] : exo_taxes) boite->setEnabled(exonere->isChecked() && !hors(code));
}

void DialogueClient::_bascule_hors(const std::string& code, bool est_hors) {
    // A tax that does not apply is no exemption: its box gives way.
    for (const auto& [c, boite] : exo_taxes) {
        if (c == code && est_hors) boite->setChecked(false);
    }
    // This works one way: when the tax applies again, its exemption box becomes usable, but its
    // former tick is not put back.
    activer_cases_exo();
}

void DialogueClient::construire_notes(QFormLayout* form) {
    auto* libelle_notes = new QWidget(this);
    auto* ligne = new QHBoxLayout(libelle_notes);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->addWidget(new QLabel(tr("Notes"), libelle_notes));
    ligne->addWidget(aide::bouton_info("notes_client", this));
    note = clavier::multiligne(new QTextEdit(this));
    note->setObjectName(QStringLiteral("note"));
    // fiche() takes the note as plain text, so pasted formatting is dropped on entry rather than
    // shown and then lost.
    note->setAcceptRichText(false);
    note->setMaximumHeight(style::a_l_echelle(56));
    note->setStyleSheet(QStringLiteral("QTextEdit{background:#FFFBEB}"));
    note->setPlaceholderText(tr("Notes internes — jamais sur la facture. Ex. : fermé de midi à 13 h; toujours "
                                "utiliser Purolator; la comptable est là le lundi."));

    auto* libelle_note_facture = new QLabel(tr("Note sur\nses factures"), this);
    libelle_note_facture->setToolTip(tr("Cette phrase se préremplit sur chaque nouveau document de ce client — "
                                        "modifiable au cas par cas dans l'éditeur."));
    note_facture = new QLineEdit(this);
    note_facture->setObjectName(QStringLiteral("note_facture"));
    note_facture->setPlaceholderText(tr("ex. Merci de votre confiance! (imprimée sur ses factures)"));
    note_facture->setToolTip(libelle_note_facture->toolTip());

    form->addRow(libelle_notes, note);
    form->addRow(libelle_note_facture, note_facture);
}

// Example with TPS and TVQ, only TVQ ticked: switching off retains the reason and TVQ, then clears
// both. Switching on again gives them back, and TPS stays unticked because one box is already
// ticked.
void DialogueClient::_bascule_exo(bool on) {
    motif_exo->setEnabled(on);
    if (!on) {
        // Unticked, the card shows what it saves: no tax exempted, no reason.
        ExemptionRetenue retenue{motif_exo->text(), {}};
        for (const auto& [code, boite] : exo_taxes) {
            // The tick is noted before it is cleared, or nothing would be left to give back.
            if (boite->isChecked()) retenue.taxes.push_back(code);
            boite->setChecked(false);
        }
        motif_exo->clear();
        exemption_retenue_ = std::move(retenue);
    } else if (exemption_retenue_) {
        if (motif_exo->text().isEmpty()) motif_exo->setText(exemption_retenue_->motif);
        for (const auto& [code, boite] : exo_taxes) {
            const auto& t = exemption_retenue_->taxes;
            // A tax marked since then as not applying is not given back.
            if (std::find(t.begin(), t.end(), code) != t.end() && !hors(code)) boite->setChecked(true);
        }
        exemption_retenue_.reset();
    }
    // An exemption switched on with no tax ticked covers each tax that applies, and the user
    // unticks from there. The test is finished before any box is ticked; made inside the second
    // loop, the first tick would leave the other taxes out.
    bool aucune = true;
    for (const auto& [code, boite] : exo_taxes) aucune = aucune && !boite->isChecked();
    for (const auto& [code, boite] : exo_taxes) {
        if (on && aucune && !hors(code)) boite->setChecked(true);
    }
    activer_cases_exo();
    // The focus invites the reason at once; it works because the field was enabled at the top, as
    // a disabled widget takes no focus.
    if (on) motif_exo->setFocus();
}

void DialogueClient::charger(std::int64_t id, bool vides_seulement) {
    const auto ligne = moteur::clients::lire(conn, id);
    // An id with no row leaves the card as it stands.
    if (!ligne) return;
    const moteur::bd::Ligne& r = *ligne;
    // Spaces alone count as empty, so the stored value replaces them.
    const auto remplir = [vides_seulement](QLineEdit* champ, const QString& valeur) {
        if (!vides_seulement || champ->text().trimmed().isEmpty()) champ->setText(valeur);
    };
    // A reactivated look-alike keeps its kind and language unless the user
    // chose others on this card.
    if (!vides_seulement || type_cli->currentData() == type_ouverture_) {
        choisir_donnee(type_cli, colonne(r, "type_cli"));
    }
    if (!vides_seulement || langue->currentData() == langue_ouverture_) choisir_donnee(langue, colonne(r, "langue"));
    remplir(prenom, colonne(r, "prenom"));
    QString famille = colonne(r, "nom_famille");
    // A row with neither family name nor company shows its nom column here, so the required field
    // is filled. With a company, the family name stays empty.
    if (famille.isEmpty() && colonne(r, "compagnie").isEmpty()) famille = r["nom"].qtexte();
    remplir(nom_famille, famille);
    remplir(compagnie, colonne(r, "compagnie"));
    remplir(adresse, colonne(r, "adresse"));
    // With vides_seulement the province on the card is kept, even when it is the unspecified one.
    if (!vides_seulement) {
        chargement_ = true;
        // findData gives -1 for a code the list lacks, and max turns that into 0, the unspecified
        // province; -1 would leave nothing selected. chargement_ keeps _province_changee from
        // changing the tax boxes meanwhile.
        province->setCurrentIndex(std::max(0, province->findData(colonne(r, "province"))));
        chargement_ = false;
    }
    remplir(telephone, colonne(r, "telephone"));
    remplir(cellulaire, colonne(r, "cellulaire"));
    remplir(courriel, colonne(r, "courriel_affiche"));
    // A check box has no empty state: a tick made by the user stays, while an unticked box takes
    // the stored value.
    if (!vides_seulement || !po->isChecked()) po->setChecked(colonne_vraie(r, "po_obligatoire"));

    // When the user has already ticked the exemption, the switch and the tax boxes on the card win
    // over the stored ones; the reason is still filled if it is empty.
    const bool garder_exemption = vides_seulement && exonere->isChecked();
    if (!garder_exemption) exonere->setChecked(colonne_vraie(r, "exonere"));
    remplir(motif_exo, colonne(r, "motif_exoneration"));
    // setChecked emits nothing when the state does not change, so the field is matched to the
    // switch here.
    motif_exo->setEnabled(exonere->isChecked());
    charger_exemptions(id, garder_exemption);

    if (!vides_seulement || note->toPlainText().trimmed().isEmpty()) {
        const QString a_savoir = colonne(r, "a_savoir");
        // note_interne is shown only when a_savoir is empty.
        note->setPlainText(a_savoir.isEmpty() ? colonne(r, "note_interne") : a_savoir);
    }
    remplir(note_facture, colonne(r, "note_facture"));
}

void DialogueClient::charger_exemptions(std::int64_t id, bool garder_cases) {
    const moteur::taxes::ExemptionsClient e = moteur::taxes::exemptions_client(conn, id);
    const moteur::taxes::CarteExemptions& carte = e.exonerations;
    if (!garder_cases) {
        // This loop goes first because ticking a box here unticks its exemption through
        // _bascule_hors, and because the next loop reads hors().
        for (const auto& [code, boite] : taxes_hors) {
            const auto note = e.non_applicables.find(code);
            boite->setChecked(note != e.non_applicables.end());
            boite->setToolTip(note == e.non_applicables.end() ? QString() : QString::fromStdString(note->second));
        }
        for (const auto& [code, boite] : exo_taxes) {
            // Without exemptions stored tax by tax, the switch alone decides: an exempt client to
            // whom TVQ does not apply gets TPS ticked and TVQ not. Otherwise the boxes follow
            // carte, which undoes the ticks _bascule_exo made when charger set the switch.
            boite->setChecked(carte.empty() ? exonere->isChecked() && !hors(code) : carte.count(code) != 0);
        }
        activer_cases_exo();
    }
    if (carte.empty()) return;
    // Ticked after the boxes, so that _bascule_exo finds the stored ticks and adds no other tax.
    // With garder_cases the switch is already ticked and nothing fires.
    exonere->setChecked(true);
    for (const auto& [code, motif] : carte) {
        // One field serves all the taxes: the first reason that is not empty fills it, and the
        // later ones are passed over. If the first tax has no reason and the second has a
        // certificate, the certificate is shown.
        if (motif_exo->text().isEmpty() && !motif.empty()) motif_exo->setText(QString::fromStdString(motif));
    }
}

// Texts go out as typed, spaces included, and the combo boxes by their codes rather than their
// translated labels.
moteur::clients::Fiche DialogueClient::fiche() const {
    moteur::clients::Fiche f;
    f.type_cli = type_cli->currentData().toString().toStdString();
    f.prenom = prenom->text().toStdString();
    f.nom_famille = nom_famille->text().toStdString();
    f.compagnie = compagnie->text().toStdString();
    f.adresse = adresse->text().toStdString();
    f.telephone = telephone->text().toStdString();
    f.cellulaire = cellulaire->text().toStdString();
    f.courriel = courriel->text().toStdString();
    f.langue = langue->currentData().toString().toStdString();
    f.po_obligatoire = po->isChecked();
    f.exonere = exonere->isChecked();
    f.motif_exoneration = motif_exo->text().toStdString();
    f.note = note->toPlainText().toStdString();
    f.note_facture = note_facture->text().toStdString();
    f.province = province->currentData().toString().toStdString();
    // Disabled boxes are read as well. A card that is not exempt still lists no tax here, because
    // unticking the switch clears these boxes.
    for (const auto& [code, boite] : exo_taxes) {
        if (boite->isChecked()) f.taxes_exonerees.push_back(code);
    }
    for (const auto& [code, boite] : taxes_hors) {
        if (boite->isChecked()) f.taxes_non_applicables.push_back(code);
    }
    return f;
}

}  // namespace app::fiches
