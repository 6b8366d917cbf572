/*
 * Lists invoices, quotes and credit notes for a period, narrowed by a status and a client filter,
 * over a footer of totals, taxes and a sales threshold. Changing the period or a filter leads to
 * recharger, then remplir, which makes one query from the controls, fills the table and writes the
 * footer. Each row's first cell carries the document's id, type and status for later actions. The
 * client filter is read lazily, and refilling it can itself reload the list when the chosen client
 * is gone.
 */
#include "onglet_factures.h"

#include "moteur/documents/vues_listes.h"

#include "app/commun/consultation.h"
#include "app/commun/accessibilite.h"
#include "app/commun/pluriel.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/widgets_dates.h"
#include "app/commun/style.h"
#include "app/commun/tri_colonnes.h"

#include <QDialog>

#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace app::onglets {

namespace vues = moteur::vues_listes;

namespace {

// The client filter reads the clients when the user reaches it (its list or
// its text), so a large company's tab opens without reading them all, and a
// client added since is there.
class FiltreClients : public QComboBox {
public:
    // The callback is called without a test, so it must not be empty: an empty std::function
    // throws when called.
    FiltreClients(std::function<void()> remplir, QWidget* parent) : QComboBox(parent), remplir_(std::move(remplir)) {}

    void showPopup() override {
        remplir_();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* evenement) override {
        // Focus also comes back with this reason when a popup closes; showPopup has already read
        // the clients by then, and a refill would rebuild the items around the choice just made.
        if (evenement->reason() != Qt::PopupFocusReason) remplir_();
        QComboBox::focusInEvent(evenement);
    }

private:
    std::function<void()> remplir_;
};

// Text colour of a row by its status code; a quote keeps the table's own.
QString couleur_statut(const std::string& code) {
    static const std::map<std::string, QString> couleurs{
        {"brouillon", QStringLiteral("#64748B")}, {"annulee", QStringLiteral("#94A3B8")},
        {"payee", QStringLiteral("#067647")},     {"en_retard", QStringLiteral("#B42318")},
        {"a_recevoir", QStringLiteral("#EA580C")}, {"note_credit", QStringLiteral("#475569")},
        {"creditee", QStringLiteral("#475569")},
    };
    const auto it = couleurs.find(code);
    // For a code that is not in the map, the empty result makes remplir_table set no colour on the
    // row.
    return it == couleurs.end() ? QString() : it->second;
}

QString lettre_type(const std::string& type_doc) {
    if (type_doc == "facture") return QStringLiteral("F");
    if (type_doc == "soumission") return QStringLiteral("S");
    if (type_doc == "note_credit") return QStringLiteral("NC");
    return QStringLiteral("?");
}

QString q(const std::string& texte) { return QString::fromStdString(texte); }

// The status label, then what the row's document is tied to: the latest
// payment of a paid invoice, the invoice a credit note credits, the credit
// notes of an invoice and what they leave owed back to the client.
QString texte_statut(const vues::LigneDocument& d) {
    QString statut = q(d.etat.libelle);
    const QString point = QStringLiteral(" · ");
    if (d.etat.code == "payee" && d.date_paiement) statut += point + q(*d.date_paiement);
    // A free function has no tr of its own; borrowing the class's keeps the text in the tab's
    // translation context.
    if (d.facture_creditee) statut += point + OngletFactures::tr("sur la facture %1").arg(q(*d.facture_creditee));
    if (!d.credits.empty()) statut += point + QStringLiteral("↩️ ") + q(d.credits);
    if (d.a_rembourser)
        statut += point + OngletFactures::tr("à rembourser %1").arg(argent(*d.a_rembourser));
    return statut;
}

// The columns after the icon one: "Numéro", "Type", "Client", "Date", "Total", "Statut".
constexpr int COLONNE_NUMERO = 1;
constexpr int COLONNE_DATE = 4;
constexpr int COLONNE_TOTAL = 5;
constexpr int COLONNE_STATUT = 6;

constexpr char ROUGE[] = "color:#B42318;font-weight:600";
constexpr char ORANGE[] = "color:#B45309;font-weight:600";

}  // namespace

OngletFactures::OngletFactures(moteur::bd::Connexion& conn, QWidget* parent) : OngletListe(conn, parent) {
    auto* page = new QVBoxLayout(this);
    auto* haut = new QHBoxLayout;
    auto* facture = consultation::relier(style::primaire(new QPushButton(tr("&Nouvelle facture"), this)),
                                         &QPushButton::clicked, this,
                                         [this] { demander(&OngletFactures::nouvelle_facture); });
    facture->setObjectName(QStringLiteral("b_nouvelle_facture"));
    auto* soumission = consultation::relier(new QPushButton(tr("Nouvelle &soumission"), this), &QPushButton::clicked,
                                            this, [this] { demander(&OngletFactures::nouvelle_soumission); });
    haut->addWidget(facture);
    haut->addWidget(soumission);
    haut->addStretch(1);
    page->addLayout(haut);

    const BarrePeriode barre = barre_periode_factures(this, [this] { recharger(); });
    f_du_ = barre.du;
    f_au_ = barre.au;
    f_du_->setObjectName(QStringLiteral("f_du"));
    f_au_->setObjectName(QStringLiteral("f_au"));
    page->addLayout(barre.disposition);

    tbl_ = table_liste({tr("Numéro"), tr("Type"), tr("Client"), tr("Date"), tr("Total"), tr("Statut")}, 2, this);
    colonnes_de_chiffres(tbl_, {COLONNE_TOTAL});
    tbl_->setObjectName(QStringLiteral("tbl"));
    tbl_->setAccessibleName(tr("Liste des factures et soumissions"));
    phrase_sans_choix(tbl_, tr("Choisissez d'abord un document dans la liste."));
    // Made only now because relier_ouverture needs the table, yet placed in the top row, after the
    // stretch.
    auto* ouvrir = new QPushButton(tr("&Ouvrir"), this);
    relier_ouverture(tbl_, ouvrir, [this](int rangee) { ligne_facture(rangee); });
    haut->addWidget(ouvrir);

    construire_filtres(barre.disposition);
    page->addLayout(construire_actions());
    page->addWidget(tbl_);
    lbl_tot_f_ = new QLabel(this);
    lbl_tot_f_->setObjectName(QStringLiteral("lbl_tot_f"));
    lbl_tot_f_->setAlignment(Qt::AlignRight);
    page->addWidget(lbl_tot_f_);
    // Comes last because it may fill the list at once, and remplir needs the table, both filters
    // and the footer label.
    premier_chargement();
}

void OngletFactures::construire_filtres(RangeeSouple* barre) {
    // Each filter is filled before its change is connected, so that building
    // the page reloads the list once.
    filtre_statut_ = new QComboBox(this);
    filtre_statut_->setObjectName(QStringLiteral("filtre_statut"));
    // The code travels as item data, so the query never depends on the translated label. The first
    // entry has no code: remplir passes it on as an empty status, and ecrire_pied takes that as no
    // filter.
    const std::pair<QString, QString> statuts[] = {
        {tr("Tous les statuts"), QString()},           {tr("🛑 En retard"), QStringLiteral("en_retard")},
        {tr("🟠 À recevoir"), QStringLiteral("a_recevoir")}, {tr("✅ Payées"), QStringLiteral("payee")},
        {tr("↩️ Créditées"), QStringLiteral("creditee")},   {tr("✏️ Brouillons"), QStringLiteral("brouillon")},
        {tr("📄 Soumissions"), QStringLiteral("soumission")},
        {tr("↩️ Notes de crédit"), QStringLiteral("note_credit")}, {tr("⛔ Annulées"), QStringLiteral("annulee")},
    };
    for (const auto& [libelle, code] : statuts) filtre_statut_->addItem(libelle, code);
    connect(filtre_statut_, &QComboBox::currentIndexChanged, this, garde([this] { recharger(); }));
    // A filter chosen while the period is refused: the list keeps its
    // period, and says so.
    connect(filtre_statut_, &QComboBox::activated, this, garde([this] { periode_acceptee(this, f_du_, f_au_); }));
    filtre_statut_->setToolTip(
        tr("Choisir le type de document à afficher : en retard, à recevoir, payées, créditées, brouillons, "
           "soumissions…"));
    auto* libelle_statut = accessibilite::libelle(tr("Statut"), filtre_statut_);
    libelle_statut->setToolTip(filtre_statut_->toolTip());
    // Inserting at count() - 1 keeps the bar's last item last; the client group, added the same
    // way further down, lands between this group and that item.
    barre->insertGroupe(barre->count() - 1, {libelle_statut, filtre_statut_});

    filtre_client_ = new FiltreClients([this] { remplir_filtre_client(); }, this);
    filtre_client_->setObjectName(QStringLiteral("filtre_client"));
    filtre_client_->setEditable(true);
    filtre_client_->setMinimumWidth(style::a_l_echelle(210));
    // An editable combo box has a completer, hence the test after setEditable. MatchContains finds
    // typed letters anywhere in a name, where the default matches only its beginning.
    if (QCompleter* completeur = filtre_client_->completer()) {
        completeur->setFilterMode(Qt::MatchContains);
        completeur->setCaseSensitivity(Qt::CaseInsensitive);
    }
    filtre_client_->addItem(tr("Tous les clients"), QVariant());
    connect(filtre_client_, &QComboBox::currentIndexChanged, this, garde([this] { recharger(); }));
    connect(filtre_client_, &QComboBox::activated, this, garde([this] { periode_acceptee(this, f_du_, f_au_); }));
    barre->insertGroupe(barre->count() - 1, {accessibilite::libelle(tr("Client"), filtre_client_), filtre_client_});
}

RangeeSouple* OngletFactures::construire_actions() {
    auto* actions = new RangeeSouple;
    // One entry per button, in screen order. The ecrit flag chooses the connection made below:
    // actions that change data go through consultation::relier, while the preview and the reminder
    // use a plain connect. A new action that writes must set it to true.
    const struct {
        QString texte;
        QString infobulle;
        void (OngletFactures::*action)();
        bool ecrit;
    } boutons[] = {
        {QStringLiteral("👁 ") + tr("&Visualiser"), tr("Voir le document, même en brouillon"), &OngletFactures::visualiser_sel, false},
        {QStringLiteral("📋 ") + tr("Créer une &copie"), tr("Nouveau brouillon identique"), &OngletFactures::copier_sel, true},
        {QStringLiteral("✉ ") + tr("Re&lancer"), tr("Courriel de rappel poli (factures en retard)"), &OngletFactures::relancer_sel, false},
        {QStringLiteral("🗑 ") + tr("S&upprimer"), tr("Brouillons et soumissions seulement"), &OngletFactures::supprimer_sel, true},
        {tr("Note de cré&dit…"),
         tr("Facture émise choisie → brouillon de note de crédit, avec ses lignes, à ajuster; une fois émise, elle "
            "réduit d'autant le solde de la facture"),
         &OngletFactures::note_credit_sel, true},
        {tr("Convertir en fac&ture…"),
         tr("Soumission choisie → brouillon de facture (la boîte offre de garder ou supprimer la soumission)"),
         &OngletFactures::choisir_conversion, true},
    };
    for (const auto& b : boutons) {
        auto* bouton = new QPushButton(b.texte, this);
        bouton->setToolTip(b.infobulle);
        // The member pointer is copied into the lambda because the boutons array is gone by the
        // time a button is clicked.
        const auto faire = [this, action = b.action] { (this->*action)(); };
        if (b.ecrit) {
            consultation::relier(bouton, &QPushButton::clicked, this, faire);
        } else {
            connect(bouton, &QPushButton::clicked, this, garde(faire));
        }
        actions->addWidget(bouton);
        // Overwritten on each turn, so the conversion entry must stay last in the array; otherwise
        // b_convertir() and the object name below would go to another button.
        b_convertir_ = bouton;  // the last one
    }
    b_convertir_->setObjectName(QStringLiteral("b_convertir"));
    actions->addStretch();
    return actions;
}

// The refill keeps the chosen client if it can, then index 0 is set with signals active: leaving a
// client reloads the list through currentIndexChanged, while a filter already on index 0 reloads
// nothing here.
void OngletFactures::recharger_filtre_client() {
    remplir_filtre_client();
    filtre_client_->setCurrentIndex(0);
}

void OngletFactures::remplir_filtre_client() {
    bool retombe = false;
    {
        // Clearing, adding and selecting would each emit currentIndexChanged and reload the list.
        // The blocker ends with this inner scope, so the one reload that may be needed happens
        // after it, and retombe is declared outside to survive it.
        const QSignalBlocker bloque(filtre_client_);
        const QVariant choisi = filtre_client_->currentData();
        filtre_client_->clear();
        filtre_client_->addItem(tr("Tous les clients"), QVariant());
        for (const vues::ClientFiltre& c : vues::clients_filtre(conn())) {
            filtre_client_->addItem(q(c.affichage), QVariant::fromValue<qlonglong>(c.id));
        }
        // The client chosen before stays chosen; one archived since is no
        // longer offered, and the filter falls back to every client.
        const int index = choisi.isNull() ? 0 : filtre_client_->findData(choisi);
        // With client 7 chosen and only 3 and 9 offered, findData gives -1: retombe becomes true
        // and index 0 is set. With 3 and 7 offered it gives 2, and the list needs no reload.
        retombe = index < 0;
        filtre_client_->setCurrentIndex(std::max(index, 0));
    }
    // The list shows what the filter shows.
    if (retombe) recharger();
}

// Unlike the other accessors, this one queries the database, and it may reload the list if the
// chosen client is no longer offered.
QComboBox* OngletFactures::filtre_client() {
    remplir_filtre_client();
    return filtre_client_;
}

void OngletFactures::remplir() {
    vues::FiltreDocuments filtre;
    filtre.periode = periode(f_du_, f_au_);
    // Both filters are null until construire_filtres has run; a missing one leaves its field of
    // the query at the default. "Tous les clients" holds an invalid QVariant, so no client id is
    // set for it either.
    const QVariant client = filtre_client_ ? filtre_client_->currentData() : QVariant();
    if (client.isValid() && !client.isNull()) filtre.client_id = client.toLongLong();
    if (filtre_statut_) filtre.statut = filtre_statut_->currentData().toString().toStdString();
    filtre.limite = vues::limite(conn());
    const vues::ListeDocuments liste = vues::documents(conn(), filtre);
    remplir_table(liste);
    // The footer receives the period but not the client: its totals cover the whole period,
    // whatever the filters hide.
    ecrire_pied(filtre.periode, q(filtre.statut), liste.masquees);
}

void OngletFactures::remplir_table(const vues::ListeDocuments& liste) {
    tbl_->setUpdatesEnabled(false);
    vider_et_dimensionner(tbl_, static_cast<int>(liste.lignes.size()));
    int r = 0;
    for (const vues::LigneDocument& d : liste.lignes) {
        auto* tete = cellule(d.est_brouillon() ? QStringLiteral("✏") : QStringLiteral("👁"));
        // The id, type and status sit on the icon cell, so they move with the row when the table
        // is sorted; a row number alone would not identify a document.
        tete->setData(ROLE_ID, QVariant::fromValue<qlonglong>(d.id));
        tete->setData(ROLE_TYPE, q(d.type_doc));
        tete->setData(ROLE_STATUT, q(d.etat.code));
        tete->setToolTip(d.est_brouillon() ? tr("Modifier le brouillon") : tr("Consulter / imprimer"));
        remplir_rangee(tbl_, r, tete,
                       {d.numero ? q(*d.numero) : tr("(brouillon)"), lettre_type(d.type_doc), q(d.nom),
                        q(d.date_emission), d.numero ? argent(d.total_affiche()) : QString(),
                        texte_statut(d)});
        tri::poser(tbl_, r, COLONNE_NUMERO, tri::numero(d.type_doc, d.serie, d.sequence));
        tri::poser(tbl_, r, COLONNE_DATE, tri::date(d.date_emission));
        // Without a number the total cell is left blank, so it gets no sort key either.
        if (d.numero) tri::poser(tbl_, r, COLONNE_TOTAL, tri::nombre(d.total_affiche()));
        const QString couleur = couleur_statut(d.etat.code);
        if (!couleur.isEmpty()) {
            // Starts at 1 so that the icon cell keeps its own colour.
            for (int k = 1; k < tbl_->columnCount(); ++k) tbl_->item(r, k)->setForeground(QColor(couleur));
        }
        ++r;
    }
    // Waits for the end of the loop, since r would no longer point at the row being written if the
    // table were sorted earlier.
    tri::retrier(tbl_);
    ajuster_colonnes(tbl_);
    colonne_entiere(tbl_, COLONNE_STATUT);
    tbl_->setUpdatesEnabled(true);
}

void OngletFactures::ecrire_pied(const vues::Periode& periode, const QString& filtre, int masquees) {
    const vues::PiedDocuments pied = vues::pied_documents(conn(), periode);
    QStringList taxes;
    for (const vues::TaxePeriode& t : pied.taxes) {
        taxes << q(t.code) + QStringLiteral(" ") + argent(t.montant);
    }
    // All four values go in one arg call, which replaces the markers in a single pass, so a
    // percent sign inside a value is not taken for a marker. A period without taxes shows a zero
    // amount in their place.
    QString ligne = tr("%1 — Sous-total %2 · %3 · Total %4")
                        .arg(nombre_de(pied.emises, tr("émise"), tr("émises")), argent(pied.sous_total),
                             taxes.isEmpty() ? tr("Taxes %1").arg(argent(moteur::Decimal())) : taxes.join(QStringLiteral(" · ")),
                             argent(pied.total));
    if (pied.seuil) {
        const vues::SeuilPied& s = *pied.seuil;
        ligne += tr("   |   Seuil %1 (12 mois, info au %2 — modifiable ⚙) : %3")
                     .arg(argent(s.montant), q(s.en_date_du), argent(s.douze_mois));
        // A threshold of 0 has no percentage: the part stops at the sales.
        // Reached or not is decided to the cent, as the dashboard's band
        // does; short of it, 99.99 % never reads 100 %.
        const double pourcentage = s.pourcentage.value_or(0);
        const bool atteint = s.pourcentage && s.atteint;
        if (s.pourcentage) {
            // Short of the threshold the figure is cut down, and once reached it is rounded: 79.9
            // reads 79, while 112.6 reads 113.
            ligne += QStringLiteral(" (%1 %)").arg(QString::number(atteint ? pourcentage : std::floor(pourcentage), 'f', 0));
        }
        if (atteint) ligne += tr(" — vérifiez votre obligation d'inscription (Revenu Québec; ⚙ Taxes)");
        // The tests run in order: no percentage means no colour, then red once reached, then
        // orange from 80. The uncut value is compared, so 79.9 stays plain. An empty sheet also
        // removes the colour left by an earlier fill.
        lbl_tot_f_->setStyleSheet(!s.pourcentage     ? QString()
                                  : atteint           ? QString::fromLatin1(ROUGE)
                                  : pourcentage >= 80 ? QString::fromLatin1(ORANGE)
                                                      : QString());
    }
    // Shown only when a status is chosen, since the advice is to reset that filter; a client
    // filter alone adds nothing here.
    if (!filtre.isEmpty() && masquees > 0) {
        ligne += tr("   |   🔍 %1 par le filtre — choisissez « Tous les statuts » pour tout voir")
                     .arg(nombre_de(masquees, tr("masquée"), tr("masquées")));
    }
    lbl_tot_f_->setText(ligne);
}

}  // namespace app::onglets
