/*
 * Builds the About page as one HTML string and shows it in a dialog that can print it. _a_propos
 * asks _page_a_propos for the text, which reads the backup settings once and passes them to
 * _bilan_sauvegarde; the small ligne_ functions turn stored values into single lines, most of them
 * reading the open database. The page is a snapshot taken at opening and does not follow later
 * changes. Names, folders and engine messages are escaped before they join the markup, while the
 * pieces that carry their own tags go in as they are.
 */
#include "a_propos.h"

#include "fenetre_principale.h"

#include "app/aide/aide.h"
#include "app/aide/faq_contenu.h"
#include "app/commun/demandes.h"
#include "app/commun/montant_texte.h"
#include "app/commun/produit.h"
#include "app/commun/style.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/commun/nombres_qc.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace app {

namespace {

namespace sv = moteur::sauvegarde;

constexpr char TELEPHONE[] = "1 855 555-0199";

QString q(const std::string& s) { return QString::fromStdString(s); }

QString sans_blancs(const std::string& s) { return q(s).trimmed(); }

// Text of the user's (a name, a folder) inside the page's markup: shown as
// written, never read as markup.
QString brut(const QString& s) { return s.toHtmlEscaped(); }

// The trade name comes first, then the legal name, then "(à venir)". The legal name is added in
// brackets only when it differs from the one shown: trade name "Atelier" with legal name "Atelier
// inc." shows both, while a legal name alone is not repeated.
QString ligne_entreprise(moteur::bd::Connexion& conn) {
    const std::optional<moteur::document_lu::Emetteur> e = moteur::document_lu::lire_emetteur(conn);
    const QString legal = e ? sans_blancs(e->nom_legal.value_or(std::string())) : QString();
    QString affiche = e ? sans_blancs(e->nom_commercial.value_or(std::string())) : QString();
    if (affiche.isEmpty()) affiche = legal;
    if (affiche.isEmpty()) affiche = QObject::tr("(à venir)");
    const QString suffixe = !legal.isEmpty() && legal != affiche ? QObject::tr(" (nom légal : %1)").arg(legal) : QString();
    // Escaped last, after the names were compared as typed. Both values are filled in by one arg
    // call, so a "%2" inside a name is not taken for a placeholder.
    return QObject::tr("Entreprise : <b>%1</b>%2").arg(brut(affiche), brut(suffixe));
}

QString ligne_regime(moteur::bd::Connexion& conn) {
    const bool petit = !moteur::taxes::inscrit_declare(conn);
    return QObject::tr("Régime : %1").arg(petit ? QObject::tr("petit fournisseur") : QObject::tr("inscrit TPS/TVQ"));
}

QString ligne_seuil(moteur::bd::Connexion& conn) {
    const moteur::taxes::Seuil seuil = moteur::taxes::seuil_petit_fournisseur(conn);
    const moteur::Json alerte = moteur::config::lire(conn, "seuil_alerte_perso");
    // Without a stored amount the engine's default alarm is used. A stored text that cannot be
    // read as a number is still shown, through dollars(), instead of leaving the line blank.
    const std::string alarme = moteur::json_membre_texte(alerte, "montant").value_or(moteur::taxes::ALERTE_DEFAUT);
    const std::optional<moteur::Decimal> montant_alarme = moteur::nombres_qc::lire_qc(alarme);
    return QObject::tr("Seuil légal : %1 (info au %2) · Mon alarme : %3")
        .arg(argent(seuil.montant), q(seuil.en_date_du),
             montant_alarme ? argent(*montant_alarme) : dollars(q(alarme)));
}

// `derniere` is the moment of the last success, empty when there was none. The age is added by
// steps: nothing up to 7 days, plain from 8 to 30, bold from 31.
QString ligne_derniere(const std::string& derniere) {
    if (derniere.empty()) return QObject::tr("⚠ <b>Aucune sauvegarde réussie</b> — jamais.");
    QString age;
    // The first ten characters hold the date, as in 2025-03-09. If they do not read as one, the
    // age is left out and the moment is still shown. A date ahead of today gives a negative count,
    // which adds no age either.
    const QDate jour = QDate::fromString(q(derniere.substr(0, 10)), Qt::ISODate);
    if (jour.isValid()) {
        const qint64 jours = jour.daysTo(moteur::horloge::aujourdhui());
        if (jours > 30) {
            age = QObject::tr(" — <b>il y a %1 jours</b>").arg(jours);
        } else if (jours >= 8) {
            age = QObject::tr(" (il y a %1 jours)").arg(jours);
        }
    }
    return QObject::tr("Dernière réussie : %1%2").arg(q(moteur::horloge::moment_lisible(derniere)), age);
}

// What the last run did in the second place, from its record; a record made
// for another folder says nothing about this one.
QString ligne_second_resultat(moteur::bd::Connexion& conn, const QString& dossier2) {
    const std::optional<sv::ResultatEndroit> r = sv::dernier_resultat(conn, sv::Endroit::second);
    if (!r || sans_blancs(r->dossier) != dossier2) {
        return QObject::tr("⚠ <b>Aucune copie encore au 2e endroit</b> — elle se fera à la prochaine sauvegarde.");
    }
    // No default branch, so a compiler can point out an outcome added later without its own case.
    // A failed copy leaves the switch for the last line, which gives the recorded reason, escaped
    // because it goes into markup.
    switch (r->issue) {
    case sv::Issue::reussie:
        return QObject::tr("✅ Deux copies, à deux endroits.");
    case sv::Issue::absente:
        return QObject::tr("⚠ <b>2e endroit absent</b> à la dernière sauvegarde (%1) — branchez la clé ou le disque.")
            .arg(q(moteur::horloge::moment_lisible(r->date)));
    case sv::Issue::echouee:
        break;
    }
    return QObject::tr("⚠ <b>2e endroit : la dernière copie a échoué</b> (%1) — %2").arg(q(moteur::horloge::moment_lisible(r->date)), brut(q(r->message)));
}

// A missing value, one that is not text and an unknown word end on the same last line, "non
// renseignée"; an unreadable answer is thus not taken for a yes.
QString ligne_nuage(moteur::bd::Connexion& conn) {
    const moteur::Json v = moteur::config::lire(conn, "infonuagique");
    const std::string valeur = v.is_string() ? v.get<std::string>() : std::string();
    if (valeur == "oui") return QObject::tr("Sauvegarde infonuagique indépendante : <b>oui</b>");
    if (valeur == "non") return QObject::tr("⚠ Sauvegarde infonuagique indépendante : <b>non</b>");
    if (valeur == "synchro") {
        return QObject::tr("⚠ Nuage qui synchronise seulement — un fichier abîmé se copie par-dessus le bon. Ce "
                           "n'est pas une sauvegarde indépendante.");
    }
    return QObject::tr("Sauvegarde infonuagique indépendante : <b>non renseignée</b><br>(⚙ Paramètres → Sauvegarde)");
}

// A mode outside the three known ones is shown as stored, so the line is not left empty.
QString libelle_mode(const std::string& mode) {
    if (mode == sv::MODE_AUTO) return QObject::tr("sauvegarde automatique");
    if (mode == sv::MODE_DEMANDER) return QObject::tr("le logiciel demande");
    if (mode == sv::MODE_JAMAIS) return QObject::tr("rien (à votre charge)");
    return q(mode);
}

}  // namespace

_FenetreAPropos::_FenetreAPropos(const QString& html, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("_FenetreAPropos"));
    setWindowTitle(tr("À propos"));
    style::agrandissable(this);
    // Wide enough that the folders table keeps its paths and notes on few lines.
    style::ouvrir_a_l_echelle(this, QSize(820, 640));
    auto* lay = new QVBoxLayout(this);
    nav = new QTextBrowser(this);
    nav->setObjectName(QStringLiteral("nav"));
    nav->setAccessibleName(tr("À propos de Zelo"));
    // Without this the browser would try to load a clicked link as its own next page and lose the
    // About text. The click still arrives through anchorClicked, which passes the address to
    // demandes().
    nav->setOpenLinks(false);
    nav->setHtml(html);
    connect(nav, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { demandes().ouvrir_url(url); });
    lay->addWidget(nav, 1);
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(aide::_bouton_imprimer(this, nav));
    rangee->addStretch(1);
    auto* sortir = new QPushButton(tr("Fermer"), this);
    connect(sortir, &QPushButton::clicked, this, &QDialog::accept);
    rangee->addWidget(sortir);
    lay->addLayout(rangee);
}

// `derniere` and `cfg` come from the caller, so this summary and the configuration above it
// describe the same reading of the settings. The other lines query the database as they are built.
QString FenetrePrincipale::_bilan_sauvegarde(const std::string& derniere, const sv::Reglages& cfg) {
    QStringList lignes{tr("<b>Mes sauvegardes</b>"), ligne_derniere(derniere)};
    // An empty text means there is no doubt about the clock, and the line is left out.
    if (const std::string horloge = sv::horloge_douteuse(conn()); !horloge.empty()) {
        lignes << tr("⚠ <b>Horloge douteuse à la dernière sauvegarde</b> — %1").arg(brut(q(horloge)));
    }
    const QString premier = sans_blancs(cfg.dossier);
    lignes << tr("1er endroit : %1").arg(premier.isEmpty() ? tr("aucun") : brut(premier));
    if (const std::optional<std::string> second = cfg.second_endroit()) {
        QString nuage;
        try {
            // The cloud mention is only a detail: building the path or testing it may throw, and
            // the rest of the summary has to appear anyway.
            if (moteur::poste::dossier_synchronise(std::filesystem::path(*second))) nuage = tr(" (dans votre nuage)");
        } catch (...) {
            // An unreadable path is simply not in a cloud folder.
        }
        lignes << tr("2e endroit : %1%2").arg(brut(q(*second)), nuage) << ligne_second_resultat(conn(), q(*second));
    } else {
        lignes << tr("⚠ <b>2e endroit : aucun</b> — vos données n'ont qu'une seule copie, et elle est sur cet "
                     "ordinateur. ⚙ Paramètres → Sauvegarde.");
    }
    lignes << ligne_nuage(conn());
    // The mode as stored, so nothing is said at all while none has been chosen; the configuration
    // part uses mode_effectif() instead.
    if (!cfg.mode.empty()) lignes << tr("À la fermeture : %1").arg(libelle_mode(cfg.mode));
    return lignes.join(QStringLiteral("<br>"));
}

QString FenetrePrincipale::_page_a_propos() {
    const std::string derniere = sv::derniere_reussie(conn());
    const sv::Reglages cfg = sv::lire_reglages(conn());
    // One numbering line, in the patterns a number takes; the backup mode
    // in words, as the report below says it.
    QStringList config{tr("<b>Ma configuration</b>"), ligne_entreprise(conn()),
                       tr("Numérotation : %1 (fixée au départ — renseignement, pas un réglage)")
                           .arg(brut(q(moteur::config::format_numerotation(conn())))),
                       ligne_regime(conn()), ligne_seuil(conn()),
                       tr("Sauvegarde : %1").arg(cfg.mode_effectif() == sv::MODE_AUTO ? tr("automatique")
                                                                                      : libelle_mode(cfg.mode_effectif())),
                       QStringLiteral("<br>") + q(moteur::chemins::emplacements_html())};
    // The notice is plain text with line breaks, which HTML would fold into spaces; they are
    // turned into break tags to keep its layout.
    if (moteur::chemins::est_version_beta()) {
        config << QStringLiteral("<br><b>") + tr("⚠ Version d'essai (bêta)") + QStringLiteral("</b><br>") +
                      q(moteur::chemins::avis_beta()).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    }
    const QString site = QString::fromUtf8(SITE);
    // The link text drops the scheme to read shorter; the link itself keeps the full address.
    const QString domaine = QString(site).remove(QStringLiteral("https://"));
    const QString courriel = QString::fromUtf8(faq_contenu::COURRIEL_SOUTIEN);
    // The entries are joined by break tags, so an empty string between two blocks makes a blank
    // line. Removing one closes the gap without touching the neighbours.
    const QStringList page{
        QStringLiteral("<b>%1</b> %2 — <i>%3</i>")
            .arg(QString::fromUtf8(moteur::chemins::NOM_COMPLET), QString::fromUtf8(moteur::chemins::VERSION), tr(SLOGAN)),
        QStringLiteral("<span style='color:#64748B'>") + tr("Propulsé par ") +
            QStringLiteral("<a href='%1'>%2</a></span>").arg(QString::fromUtf8(SITE_UTM), domaine),
        QString(),
        QStringLiteral("<b>Varnel Technologie</b>"),
        QStringLiteral("<a href='%1'>%1</a>").arg(site),
        QStringLiteral("<a href='mailto:%1'>%1</a> · %2").arg(courriel, QString::fromUtf8(TELEPHONE)),
        QString(),
        config.join(QStringLiteral("<br>")),
        QString(),
        _bilan_sauvegarde(derniere, cfg)};
    return page.join(QStringLiteral("<br>"));
}

void FenetrePrincipale::_a_propos() {
    // The page is built before the old window is deleted: if a reading throws, the previous window
    // and its pointer are left as they were.
    const QString page = _page_a_propos();
    // A fresh window is made at each opening because the text is set only in the constructor;
    // reusing the old one would show old values. Deleting a null pointer does nothing, which
    // covers the first opening. The closed window stays with its parent until the next call.
    delete fen_apropos_;
    fen_apropos_ = new _FenetreAPropos(page, this);
    demandes().executer(*fen_apropos_);
}

}  // namespace app
