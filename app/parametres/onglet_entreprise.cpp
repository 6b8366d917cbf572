// The "Entreprise et textes" page: the issuer's fields, the payment
// conditions and logo blocks, and the customer-signature switch.

#include "dialogue_parametres.h"

#include "app/aide/aide.h"
#include "app/commun/clavier.h"
#include "app/commun/libelles.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/gestion.h"
#include "app/commun/style.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace app::parametres {

// The table that drives the page: rows appear in this order, and each key serves as the column
// read from the issuer, the widget's object name and the key handed back on save. The first flag
// asks for a multi-line editor, the second marks the field as required. Labels are only marked for
// translation here; tr() looks them up when the page is built. The flags of "conditions_paiement"
// are not consulted, because its combo box is built on a separate path.
const std::vector<ChampEntreprise> CHAMPS_ENTREPRISE = {
    {"nom_legal", QT_TRANSLATE_NOOP("DialogueParametres", "Nom légal"), false, true},
    {"nom_commercial", QT_TRANSLATE_NOOP("DialogueParametres", "Nom commercial"), false},
    {"adresse", QT_TRANSLATE_NOOP("DialogueParametres", "Adresse"), true},
    {"telephone", QT_TRANSLATE_NOOP("DialogueParametres", "Téléphone"), false},
    {"cellulaire", QT_TRANSLATE_NOOP("DialogueParametres", "Cellulaire"), false},
    {"courriel", QT_TRANSLATE_NOOP("DialogueParametres", "Courriel"), false},
    {"site_web", QT_TRANSLATE_NOOP("DialogueParametres", "Site web"), false},
    {"neq", QT_TRANSLATE_NOOP("DialogueParametres", "NEQ"), false},
    {"rbq", QT_TRANSLATE_NOOP("DialogueParametres", "Licence RBQ"), false},
    {"no_tps", QT_TRANSLATE_NOOP("DialogueParametres", "No TPS"), false},
    {"no_tvq", QT_TRANSLATE_NOOP("DialogueParametres", "No TVQ"), false},
    {"conditions_paiement", QT_TRANSLATE_NOOP("DialogueParametres", "Conditions de paiement"), false},
    {"instructions_paiement", QT_TRANSLATE_NOOP("DialogueParametres", "Instructions de paiement"), true},
    {"texte_pied", QT_TRANSLATE_NOOP("DialogueParametres", "Texte au pied des factures"), true},
};

namespace {

// Shared by the placeholder and the note under the payment instructions, so both examples show the
// same address.
constexpr char COURRIEL_EXEMPLE[] = "paiements@exemple.ca";

// Lets the save read any field without knowing its widget type. An editor yields plain text, never
// HTML, and a combo box yields the text it shows, not an index. A null pointer or any other widget
// type gives an empty string, so a new kind of field needs its own line here or its value is lost
// on save.
QString texte_champ(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
    return {};
}

// Wrapped at the page's width: a narrow screen never cuts it.
QLabel* note(const QString& texte, const QString& feuille) {
    auto* l = new QLabel(texte);
    l->setStyleSheet(feuille);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// Placeholder text for a column, found by a linear search in a list built once, on the first call.
// A column without an example, such as "conditions_paiement", gives an empty string.
QString exemple_entreprise(const QString& colonne) {
    static const std::vector<std::pair<QString, QString>> exemples = {
        {"nom_legal", "ex. 9123-4567 Québec inc."},
        {"nom_commercial", "ex. Salon Exemple"},
        {"adresse", "ex. 123, rue Principale\nSaint-Exemple (Québec)  A0A 0A0"},
        {"telephone", "ex. 450 555-1234"},
        {"cellulaire", "ex. 514 555-9876"},
        {"courriel", "ex. info@exemple.ca"},
        {"site_web", "ex. www.exemple.ca"},
        {"neq", "ex. 1234567890"},
        {"rbq", "ex. 1234-5678-01"},
        {"no_tps", "ex. 123456789 RT0001"},
        {"no_tvq", "ex. 1234567890 TQ0001"},
        {"instructions_paiement", QStringLiteral("ex. Virement Interac : %1\n    (question : le nom de votre chien — "
                                                 "réponse : Nala)\n    Chèque au nom de Salon Exemple enr.")
                                      .arg(QLatin1String(COURRIEL_EXEMPLE))},
        {"texte_pied", "ex. Merci de votre confiance ! · Membre de la Guilde Exemple"},
    };
    for (const auto& [c, texte] : exemples) {
        if (c == colonne) return texte;
    }
    return {};
}

// Builds the rows from CHAMPS_ENTREPRISE and fills _champs with column and widget pairs, which
// _sauver_entreprise later walks to collect the values. A field left out of _champs is shown but
// never saved.
QWidget* DialogueParametres::_onglet_entreprise() {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    const auto emetteur = moteur::premier_demarrage::lire_entreprise(conn());
    const bool inscrit = moteur::taxes::inscrit_declare(conn());

    // Without this, building the page again would keep the previous page's widgets in the list
    // that the save reads.
    _champs.clear();
    std::vector<QWidget*> champs;
    for (const ChampEntreprise& ch : CHAMPS_ENTREPRISE) {
        const QString colonne = QString::fromLatin1(ch.colonne);
        // With no issuer on record no company field is shown, but the logo blocks, the signature
        // switch and the footer are still built.
        if (!emetteur) continue;
        const bool numero = colonne == QLatin1String("no_tps") || colonne == QLatin1String("no_tvq");
        // When not registered for taxes, the two tax number rows are skipped and stay out of
        // _champs, so a save passes nothing for them rather than passing empty text.
        if (numero && !inscrit) continue;
        const QString valeur = QString::fromStdString(emetteur->at(ch.colonne));
        // _bloc_conditions receives the form itself, so this branch adds no row; it only records
        // the combo box for saving and for change tracking.
        if (colonne == QLatin1String("conditions_paiement")) {
            QComboBox* c = _bloc_conditions(f, valeur);
            _champs.emplace_back(colonne, c);
            champs.push_back(c);
            continue;
        }
        QWidget* champ = nullptr;
        if (ch.multiligne) {
            auto* t = clavier::multiligne(new QTextEdit);
            // Text pasted from elsewhere loses its formatting, in keeping with the plain text that
            // texte_champ reads.
            t->setAcceptRichText(false);
            t->setMaximumHeight(style::a_l_echelle(64));
            t->setPlainText(valeur);
            t->setPlaceholderText(exemple_entreprise(colonne));
            champ = t;
        } else {
            auto* l = new QLineEdit(valeur);
            l->setPlaceholderText(exemple_entreprise(colonne));
            champ = l;
        }
        champ->setObjectName(colonne);
        _champs.emplace_back(colonne, champ);
        champs.push_back(champ);
        if (ch.obligatoire) {
            f->addRow(libelles::obligatoire(tr(ch.libelle), champ), champ);
        } else {
            f->addRow(tr(ch.libelle), champ);
        }
        if (colonne == QLatin1String("nom_commercial")) {
            f->addRow(QString(), note(tr("🖨️ C'est lui qui s'imprime en haut de vos factures — laissé vide, c'est "
                                         "votre nom légal."),
                                      "color:#64748B;" + style::police(style::PETIT)));
        } else if (colonne == QLatin1String("no_tvq")) {
            QLabel* n = note(tr("<b>Exigés pour émettre tant que vous êtes inscrit aux taxes.</b> Ils s'impriment "
                                "sur chaque facture : sans eux, votre client ne "
                                "peut pas réclamer ses crédits de taxes.<br>⚖ Sous toute réserve — en cas de "
                                "doute, votre comptable."),
                             "color:#334155;" + style::police(style::NOTE));
            n->setTextFormat(Qt::RichText);
            f->addRow(QString(), n);
        } else if (colonne == QLatin1String("instructions_paiement")) {
            f->addRow(QString(),
                      note(tr("🖨️ Ce texte s'imprime sur chaque facture, sous le total — c'est là que le client "
                              "regarde pour vous payer. Voici un exemple :\n« Virement Interac : %1 (question : "
                              "le nom de votre chien)\nChèque au nom de Salon Exemple enr. — merci ! »")
                               .arg(QLatin1String(COURRIEL_EXEMPLE)),
                           "color:#475569;" + style::police(style::NOTE)));
        }
    }

    // Registered after the loop, once the list of widgets is complete. The key must match the one
    // _sauver_entreprise gives to noter_sauve.
    surveiller(QStringLiteral("entreprise"), champs, [this] { return _sauver_entreprise(); });

    _bloc_logo(f);

    const moteur::Json sig = moteur::config::lire(conn(), "signature_client");
    // The line is printed unless it was turned off: a missing setting, a non-object or an object
    // without "active" all check the box, while {"active": false} clears it. The order of the
    // tests matters, since the key is indexed only once it is known to exist.
    const bool active = !sig.is_object() || !sig.contains("active") || sig["active"] == true;
    sig_client = new QCheckBox(tr("Imprimer la ligne « Signature du client » sous les notes"));
    sig_client->setObjectName(QStringLiteral("sig_client"));
    sig_client->setChecked(active);
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(sig_client);
    rangee->addWidget(aide::bouton_info("signature_client", this));
    rangee->addStretch(1);
    f->addRow(tr("Signature"), rangee);
    surveiller(QStringLiteral("signature"), {sig_client}, [this] { return _sauver_signature(); });

    // One save for the whole page, in the bottom bar; the dialog's own
    // button leaves, asking first when something typed is not saved.
    f->addRow(QString(), libelles::legende_obligatoire());
    pied_page(QStringLiteral("entreprise"), [this] { return _sauver_page_entreprise(); }, _lbl_e);

    _maj_apercu_logo();
    return page;
}

// Collects the text as typed, without trimming, and writes all columns in one call. If agir
// reports failure, the page is neither marked nor noted as saved, and false tells the caller to
// stop.
bool DialogueParametres::_sauver_entreprise() {
    moteur::premier_demarrage::ChampsEmetteur valeurs;
    for (const auto& [colonne, champ] : _champs) valeurs.emplace_back(colonne.toStdString(), texte_champ(champ).toStdString());
    const bool ecrit = agir(this, conn(), tr("Entreprise"),
                            [&] { moteur::premier_demarrage::enregistrer_entreprise(conn(), valeurs); });
    if (!ecrit) return false;
    marquer_page(_lbl_e);
    noter_sauve(QStringLiteral("entreprise"));
    return true;
}

// Stores the object shape that _onglet_entreprise reads back, with "active" always present, so an
// unchecked box is not mistaken for a setting never made.
bool DialogueParametres::_sauver_signature() {
    const bool ecrit = agir(this, conn(), tr("Signature"), [&] {
        moteur::config::ecrire(conn(), "signature_client", moteur::Json{{"active", sig_client->isChecked()}});
    });
    if (!ecrit) return false;
    noter_sauve(QStringLiteral("signature"));
    marquer_page(_lbl_e);
    return true;
}

bool DialogueParametres::_sauver_page_entreprise() {
    // The company's fields first: they are the ones a refusal names.
    if (!_sauver_entreprise()) return false;
    // The company's fields are written on every save, these two only if changed. A refused logo
    // stops the chain before the signature, and what was already written is not undone here.
    return sauver_si_change(QStringLiteral("logo")) && sauver_si_change(QStringLiteral("signature"));
}

}  // namespace app::parametres
