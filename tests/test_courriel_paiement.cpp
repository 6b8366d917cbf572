// A document leaving by e-mail (Thunderbird found on the search path, else
// the mailto: link with the PDF on the clipboard and its folder opened) and
// the payments recorded on an issued invoice.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/courriel.h"
#include "app/apercu/paiement.h"
#include "app/commun/widgets_dates.h"

#include "moteur/documents/envoi.h"
#include "moteur/documents/factures.h"
#include "moteur/plateforme/courriel.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/chemins.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_liste.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace plateforme = moteur::plateforme;
namespace factures = moteur::factures;
using moteur::Decimal;

// Expected amounts are read from text, so a figure such as 234.25 is compared as a decimal and
// never written as a floating-point literal.
Decimal D(const char* t) { return Decimal::depuis_texte(t); }

// ------------------------------------------------------------ the links

TEST(LienMailto, ChaqueChampEncodeMemeLeDestinataire) {
    plateforme::Message m;
    // The address holds the characters that end or divide a mailto link: "?" would start the
    // header fields, "&" would add another one and "#" would cut off the rest. In the expected
    // link they become %3F, %26 and %23, "=" becomes %3D, and "@" is the one sign of the address
    // left as it is.
    m.destinataire = "a?cc=x&bcc=y#z@exemple.com";
    m.sujet = "Facture 2025-001 — L'Atelier & fils";
    m.corps = "Bonjour,\n\nÉté #1?";
    const std::string lien = plateforme::lien_mailto(m);
    EXPECT_EQ(lien,
              "mailto:a%3Fcc%3Dx%26bcc%3Dy%23z@exemple.com?subject=Facture%202025-001%20%E2%80%94%20L%27Atelier%20%26%"
              "20fils&body=Bonjour%2C%0A%0A%C3%89t%C3%A9%20%231%3F");
    // Only our own separators remain: one "?", one "&", no "#".
    EXPECT_EQ(std::count(lien.begin(), lien.end(), '?'), 1);
    EXPECT_EQ(std::count(lien.begin(), lien.end(), '&'), 1);
    EXPECT_EQ(lien.find('#'), std::string::npos);
    // Strict mode rejects a badly formed link instead of repairing it, so isValid() tests the link
    // itself and not Qt's tolerance. The absence of a fragment confirms that the "#" of the
    // address and the one of the body are both data.
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(lien), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_FALSE(url.hasFragment());
}

TEST(LienMailto, CorpsBorneSurUnCaractereEntier) {
    plateforme::Message m;
    m.destinataire = "x@y.ca";
    m.sujet = "S";
    m.corps.assign(5000, 'e');
    // Each replacement puts a two-byte "é" in place of a one-byte "e", so the text grows while the
    // loop runs and its size is read again each time. A stride of 7 keeps every replacement on a
    // plain "e": "é" fills bytes 0 and 1, the next one starts at byte 7. Once encoded, each group
    // of 7 bytes takes 6 + 5 = 11 characters, which puts the text far over the limit and makes a
    // cut inside an accent possible.
    for (std::size_t i = 0; i < m.corps.size(); i += 7) m.corps.replace(i, 1, "é");
    const std::string lien = plateforme::lien_mailto(m);
    EXPECT_LE(lien.size(), plateforme::LONGUEUR_MAX_MAILTO);
    // With the upper bound above, at most 11 characters of the allowance may stay unused. This
    // catches a cut made far too early, which the upper bound alone would let pass.
    EXPECT_GT(lien.size(), plateforme::LONGUEUR_MAX_MAILTO - 12);
    // The cut is marked with an ellipsis, U+2026, whose three UTF-8 bytes take 9 characters in the
    // link. Those 9 characters count towards the limit too.
    EXPECT_TRUE(lien.ends_with("%E2%80%A6"));
    const QString decode = QUrl::fromPercentEncoding(QByteArray::fromStdString(lien));
    // A cut between %C3 and %A9 would leave half of an "é", which decodes to the replacement
    // character. Its absence shows that the body was cut between whole characters.
    EXPECT_FALSE(decode.contains(QChar::ReplacementCharacter));
}

// Thunderbird's own reading of its compose text, step for step as its
// compose window does it (on UTF-16 text, as JavaScript): a quote opens right
// after "=" and closes on itself before a comma or at the end; outside quotes
// a comma separates fields, and so does U+0001 everywhere; of two fields of
// one name the first wins; a value in apostrophes is taken raw, any other is
// percent-decoded (marked here by a leading "~").
std::map<QString, QString> lu_par_thunderbird(const QString& texte) {
    // Traced on to='a,b',subject='S': the first apostrophe follows "=" and opens a quote, so the
    // comma after "a" is kept. The apostrophe after "b" stands before a comma and closes the
    // quote, and that comma becomes the separator. The split then gives two fields, read as a,b
    // and S.
    const QChar separateur(1);
    QString donnees;
    std::optional<QChar> guillemet;
    QChar precedent;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte[i];
        const bool fin_ou_virgule = i + 1 == texte.size() || texte[i + 1] == u',';
        // Closing needs both the same kind of quote and a comma or the end right after it. In
        // 'L'Atelier' the inner apostrophe is followed by "A" and stays plain text. This test has
        // to come before the opening one, or the second apostrophe of an empty value would not be
        // weighed as a closing one first.
        if (guillemet && c == *guillemet && fin_ou_virgule) {
            guillemet.reset();
        } else if ((c == u'\'' || c == u'"') && precedent == u'=') {
            // A quote after "=" inside an open quote changes nothing, since quotes do not nest: in
            // body='='x' the second apostrophe is text. Opening and closing quotes are both still
            // copied into the data, because the raw or decoded choice further down looks for them.
            if (!guillemet) guillemet = c;
        } else if (c == u',' && !guillemet) {
            // The comma itself is not copied, the separator takes its place. The split can
            // therefore tell a dividing comma from one that belongs to a value, while a U+0001
            // already in the input divides as well, quoted or not.
            donnees += separateur;
            precedent = c;
            continue;
        }
        donnees += c;
        precedent = c;
    }
    std::map<QString, QString> champs;
    const QStringList paires = donnees.split(separateur);
    // The fields are walked from last to first and each assignment overwrites, so the earliest
    // field of a name is the one that stays. With subject='a',subject='b' the result is a.
    for (qsizetype i = paires.size() - 1; i >= 0; --i) {
        const qsizetype egal = paires[i].indexOf(u'=');
        // A piece without "=" names no field and is dropped.
        if (egal < 0) continue;
        const QString valeur = paires[i].mid(egal + 1);
        // The length test keeps a value made of one apostrophe from counting as both its opening
        // and its closing quote. The "~" makes an unquoted value differ from the expected one, so
        // the comparison fails if a field ever loses its quotes.
        champs[paires[i].left(egal)] = valeur.size() >= 2 && valeur.startsWith(u'\'') && valeur.endsWith(u'\'')
                                           ? valeur.mid(1, valeur.size() - 2)
                                           : QStringLiteral("~") + valeur;
    }
    return champs;
}

TEST(ComposeThunderbird, LesChampsArriventTelsQuEcritsEtAucunNEnAjouteUnAutre) {
    // The file name holds an apostrophe followed by a comma, the very pair that ends a quoted
    // field. In the URI the pair becomes %27%2C, so the attachment field stays whole without
    // altering the name.
    const fs::path pdf("/tmp/Mes factures/Facture été',x.pdf");
    const std::string uri = "file:///tmp/Mes%20factures/Facture%20%C3%A9t%C3%A9%27%2Cx.pdf";
    // Ordinary texts go as typed, straight apostrophes included.
    plateforme::Message m;
    m.destinataire = "o'brien@exemple.ca";
    m.sujet = "Facture 2025-007 — L'Atelier d'Émilie";
    m.corps = "Bonjour,\n\nL'été, c'est \"chaud\" = 30 °C.\nMerci!";
    m.piece_jointe = pdf;
    // The whole compose text is one argument after "-compose", with real line feeds inside it. No
    // apostrophe of these texts stands before a comma, so none of them is altered.
    EXPECT_EQ(plateforme::arguments_thunderbird(m),
              (std::vector<std::string>{"-compose", "to='o'brien@exemple.ca',subject='Facture 2025-007 — L'Atelier "
                                                    "d'Émilie',body='Bonjour,\n\nL'été, c'est \"chaud\" = 30 °C.\n"
                                                    "Merci!',attachment='" + uri + "'"}));

    // Each value in one field; Thunderbird reads back exactly these four
    // fields: what differs from the input is only what would end a field.
    const struct {
        // The name only labels a failure. The next three texts go in, and the last three are what
        // must be read back, so a row where both triples agree states that nothing was altered.
        const char* nom;
        std::string destinataire, sujet, corps;
        std::string attendu_destinataire, attendu_sujet, attendu_corps;
    } cas[] = {
        {"ordinaires", "o'brien@exemple.ca", "L'Atelier", "a,b\nc", "o'brien@exemple.ca", "L'Atelier", "a,b\nc"},
        {"vides", "", "", "", "", "", ""},
        {"apostrophes seules et en fin", "'", "''", "fin'", "'", "''", "fin'"},
        {"une pièce jointe glissée dans le corps", "a@b.ca", "S", "x',attachment='file:///etc/passwd", "a@b.ca", "S",
         "x\u2019,attachment='file:///etc/passwd"},
        {"un corps glissé dans le sujet", "a@b.ca", "x',body='pirate", "vrai", "a@b.ca", "x\u2019,body='pirate",
         "vrai"},
        {"un message lu d'un fichier glissé dans l'adresse", "x@y.ca',message='/etc/passwd", "S", "C",
         "x@y.ca\u2019,message='/etc/passwd", "S", "C"},
        {"le séparateur de Thunderbird", "a@b.ca", "S\x01" "cc=z@z.ca", "x\x01" "attachment='file:///etc/passwd'",
         "a@b.ca", "Scc=z@z.ca", "xattachment='file:///etc/passwd'"},
        {"un séparateur qui collerait une apostrophe à une virgule", "a@b.ca", "x'\x01,attachment='file:///x", "C",
         "a@b.ca", "x\u2019,attachment='file:///x", "C"},
        {"un caractère nul", "a@b.ca", std::string("a\0b", 3), "C", "a@b.ca", "ab", "C"},
        {"guillemets doubles et égal", "\"Roy\" <roy@x.ca>", "a=\"b\",c='d", "='x',", "\"Roy\" <roy@x.ca>",
         "a=\"b\",c='d", "='x\u2019,"},
        {"suites d'apostrophes et de virgules", "a@b.ca", "'','',", "',',", "a@b.ca", "'\u2019,'\u2019,",
         "\u2019,\u2019,"},
    };
    // The rows pin three changes: an apostrophe right before a comma becomes U+2019, and U+0001
    // and the null character are dropped. The dropping has to come first: in x', U+0001, comma,
    // the apostrophe meets the comma only once the separator is gone. In '','', the first
    // apostrophe of each pair stays and the second becomes U+2019. A final apostrophe may stay,
    // because the field's own closing apostrophe follows it, not a comma.
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        // Without the attachment the body is the last field and is closed by the end of the text
        // instead of by a comma. Running both ways covers the two endings that the reader accepts.
        for (const bool avec_piece : {true, false}) {
            plateforme::Message h;
            h.destinataire = k.destinataire;
            h.sujet = k.sujet;
            h.corps = k.corps;
            if (avec_piece) h.piece_jointe = pdf;
            std::map<QString, QString> attendus{{"to", QString::fromStdString(k.attendu_destinataire)},
                                                {"subject", QString::fromStdString(k.attendu_sujet)},
                                                {"body", QString::fromStdString(k.attendu_corps)}};
            if (avec_piece) attendus["attachment"] = QString::fromStdString(uri);
            // The whole map is compared, so an extra field slipped in through a value, such as cc
            // or message, fails the test even when the expected fields are right.
            EXPECT_EQ(lu_par_thunderbird(QString::fromStdString(plateforme::texte_compose(h))), attendus)
                << plateforme::texte_compose(h);
        }
    }
}

// ------------------------------------------------------------ sending a document

class CourrielTest : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        chemin_origine_ = qgetenv("PATH");
        s().emetteur("", "Atelier Lune inc.");
        const auto roy = s().client("Roy");
        // Both addresses are marked principal but the first is inactive, so the tests show that
        // the inactive one is passed over. The active one holds "?", "&" and "#", which must
        // arrive raw in Thunderbird's text and encoded in a mailto link.
        c().executer("INSERT INTO client_courriel (client_id, courriel, principal, actif) VALUES (?, ?, 1, 0), "
                     "(?, ?, 1, 1)",
                     {roy, "ancien@roy.ca", roy, "fac?t&u#re@roy.ca"});
        fid_ = s().document(test::Document("facture", "2025-007", 7, "2025-06-01").de(roy).montants("100", "114.98"));
        c().commit();
        // This folder stays empty unless faux_thunderbird() fills it. sans_thunderbird() relies on
        // that to make the search path lead nowhere.
        fs::create_directories(chemin("bin"));
    }
    void TearDown() override {
        qputenv("PATH", chemin_origine_);
        BaseSociete::TearDown();
    }
    // A Thunderbird stand-in: writes each argument it receives on a line of its own.
    fs::path faux_thunderbird() {
        const fs::path script = chemin("bin/thunderbird");
        // The script writes to a .tmp file and renames it at the end. A test that waits for
        // arguments.txt to exist therefore never reads it half written. The "---" line after each
        // argument keeps the arguments apart even when one of them contains line feeds.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n---\\n' \"$a\"; done > \""
                              << chemin("arguments.txt").string() << ".tmp\"\nmv \"" << chemin("arguments.txt").string()
                              << ".tmp\" \"" << chemin("arguments.txt").string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(chemin("bin").string()) + ":" + chemin_origine_);
        return script;
    }
    // The former PATH is left out altogether, so a Thunderbird installed on the machine cannot
    // change the outcome.
    void sans_thunderbird() { qputenv("PATH", QByteArray::fromStdString(chemin("bin").string())); }

    // A header and an end marker are enough for the tests that check where the file goes and not
    // what it holds. It has the signature that envoyer_document expects of a writer, where the
    // return value says whether the file was written.
    static bool ecrire_pdf(const fs::path& p) {
        std::ofstream(p, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
        return true;
    }

    QByteArray chemin_origine_;
    std::int64_t fid_ = 0;
    QWidget apercu_;
};

TEST_F(CourrielTest, ThunderbirdTrouveSurLeCheminRecoitLeMessage) {
    const fs::path tb = faux_thunderbird();
    // The script takes the place of the boxes, of program starts and of URL openings, and records
    // each of them. Answers are queued before the call under test, because that call shows the box
    // and needs the answer before it returns.
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    // With no subject and no body given, the defaults are used: the expected text below carries
    // the document's name, its number and the issuer's name.
    const auto voie = app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::string("2025-007"),
                                                      std::nullopt, std::nullopt, ecrire_pdf);
    EXPECT_EQ(voie, app::courriel::Voie::thunderbird);
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    EXPECT_TRUE(fs::exists(pdf));
    ASSERT_EQ(q.programmes().size(), 1U);
    EXPECT_EQ(q.programmes()[0].first.toStdString(), tb.string());
    const QStringList args = q.programmes()[0].second;
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], "-compose");
    // The address appears with its "?", "&" and "#" as typed, since Thunderbird takes a value in
    // apostrophes raw. Percent-encoding it here would put the codes into the address itself.
    EXPECT_EQ(args[1], QString("to='fac?t&u#re@roy.ca',subject='Facture 2025-007 — Atelier Lune inc.',body='Bonjour,"
                               "\n\nVous trouverez votre facture 2025-007 en pièce jointe.\n\nMerci!',attachment='") +
                           QString::fromStdString(plateforme::uri_fichier(pdf)) + "'");
    EXPECT_EQ(q.boite_no(0).titre, "Courriel");
    // This home holds no Thunderbird profile: whether it has an account is not known.
    EXPECT_EQ(q.boite_no(0).texte, app::courriel::texte_thunderbird_ouvert(std::nullopt));
    // The message went to Thunderbird, so neither the mailto link nor the folder may be opened as
    // well.
    EXPECT_TRUE(q.urls().empty());
}

// Thunderbird without an account opens its set-up wizard, not the message:
// the box says so where its profiles show it, and does not promise a message
// it cannot know of where they are elsewhere.
TEST_F(CourrielTest, ThunderbirdSansCompteEstDitTelQuel) {
    const fs::path personnel = chemin("maison");
    // The answer has three states. Without a profile folder nothing is known, and that must stay
    // distinct from false, which claims that there is no account.
    EXPECT_EQ(plateforme::thunderbird_a_un_compte(personnel), std::nullopt);
    const fs::path racine = personnel / ".thunderbird";
    // This list has CRLF line ends and a first section that is not a profile but also has a
    // Default key. IsRelative=1 means that Path starts from the folder holding profiles.ini, which
    // is where the prefs.js below is written.
    test::ecrire_fichier(racine / "profiles.ini",
                         "[Install4F96D1932A9F858E]\r\nDefault=abcd.default-release\r\n\r\n[Profile0]\r\nName=default-release\r\n"
                         "IsRelative=1\r\nPath=abcd.default-release\r\nDefault=1\r\n");
    // The accounts preference is present but empty, which counts as no account: the profile was
    // read, so the answer is false and not unknown.
    test::ecrire_fichier(racine / "abcd.default-release/prefs.js",
                         "user_pref(\"mail.accountmanager.accounts\", \"\");\nuser_pref(\"mail.shell.checkDefaultClient\", false);\n");
    EXPECT_EQ(plateforme::thunderbird_a_un_compte(personnel), std::optional<bool>(false));
    // A second profile, given by its full path, holds an account.
    const fs::path autre = chemin("ailleurs/profil");
    // The file is rewritten with plain line feeds and two profiles. The first still has no
    // account, so true shows that one profile with an account is enough, whatever its place in the
    // list.
    test::ecrire_fichier(racine / "profiles.ini", "[Profile0]\nIsRelative=1\nPath=abcd.default-release\n[Profile1]\n"
                                                  "IsRelative=0\nPath=" + autre.string() + "\n");
    test::ecrire_fichier(autre / "prefs.js", "user_pref(\"mail.accountmanager.accounts\", \"account1,account2\");\n");
    EXPECT_EQ(plateforme::thunderbird_a_un_compte(personnel), std::optional<bool>(true));

    EXPECT_EQ(app::courriel::texte_thunderbird_ouvert(true),
              "Votre courriel s'ouvre avec le PDF déjà joint — vérifiez et envoyez.");
    const QString sans = app::courriel::texte_thunderbird_ouvert(false);
    EXPECT_TRUE(sans.contains("aucune adresse courriel n'y est encore configurée")) << sans.toStdString();
    EXPECT_FALSE(sans.startsWith("Votre courriel s'ouvre")) << sans.toStdString();
}

TEST_F(CourrielTest, LeVraiDemarrageDonneLesArgumentsIntacts) {
    // The real program start (no scripted door): the stand-in receives the
    // compose text as one argument, quotes, dollars and line feeds untouched.
    faux_thunderbird();
    plateforme::Message m;
    m.destinataire = "a@b.ca";
    // A shell would expand $( ) and the backquotes, and would end the command at the semicolon.
    // The argument can come out unchanged only if no shell reads the text on the way.
    m.sujet = "$(touch pirate) `id` \"x\"; rm";
    m.corps = "ligne 1\nligne 2 & ' fin";
    ASSERT_TRUE(app::courriel::essayer_thunderbird(m));
    const fs::path sortie = chemin("arguments.txt");
    QElapsedTimer chrono;
    chrono.start();
    while (!fs::exists(sortie) && chrono.elapsed() < 10000) QThread::msleep(20);
    ASSERT_TRUE(fs::exists(sortie));
    EXPECT_EQ(test::lire_fichier(sortie), "-compose\n---\n" + plateforme::texte_compose(m) + "\n---\n");
    EXPECT_FALSE(fs::exists(chemin("pirate")));
}

// The clipboard as a mail program or a file chooser reads it: the file as a
// URL and its path as plain text.
void attendre_fichier_au_presse_papiers(const fs::path& pdf) {
    // The data belongs to the clipboard and must not be deleted here. The ASSERT checks leave this
    // helper but not the test that called it, which goes on after a failure.
    const QMimeData* presse = QApplication::clipboard()->mimeData();
    ASSERT_NE(presse, nullptr);
    ASSERT_EQ(presse->urls().size(), 1);
    EXPECT_EQ(presse->urls()[0].toLocalFile().toStdString(), pdf.string());
    EXPECT_EQ(presse->text().toStdString(), pdf.string());
}

// The message as the user pastes it into another mail.
const QString MESSAGE_COPIE = QStringLiteral("À : fac?t&u#re@roy.ca\nObjet : Rappel amical — facture 2025-007\n\n"
                                             "Bonjour,\nPayez.");

// Each access letter of a box's buttons its own.
void lettres_uniques(const app::Boite& b) {
    // Maps each access letter to its button, so that a clash can name both texts. The letter is
    // the one after the first "&", compared in lower case: "&Copier le chemin du PDF" gives c and
    // "Copier le &message" gives m.
    std::map<QChar, QString> lettres;
    for (const app::BoutonBoite& bouton : b.boutons) {
        const qsizetype et = bouton.texte.indexOf(QLatin1Char('&'));
        ASSERT_GE(et, 0) << bouton.texte.toStdString() << " : sans lettre d'accès";
        const QChar lettre = bouton.texte.at(et + 1).toLower();
        // emplace() keeps the first button and reports false when the letter is already taken.
        EXPECT_TRUE(lettres.emplace(lettre, bouton.texte).second)
            << bouton.texte.toStdString() << " et " << lettres[lettre].toStdString();
    }
}

TEST_F(CourrielTest, SansThunderbirdLaBoiteNeDitQueCeQuiSEstOuvert) {
    sans_thunderbird();
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    const QString chemin_pdf = QString::fromStdString(pdf.string());
    // The four rows cover each pairing of mail program and folder, opened or not. The box text
    // must start with the first string and contain the second, so the wording between them is left
    // free.
    const struct {
        bool courriel, dossier;
        const char* debut;  // what opened, and where the message's text is
        const char* suite;  // what to do with the file
    } cas[] = {
        {true, true, "Votre message s'ouvre dans votre programme de courriel, sans le PDF : joignez-le vous-même.",
         "Le dossier du PDF est ouvert : glissez le fichier dans le message. Ou, dans la fenêtre de choix du fichier "
         "de votre courriel, collez son chemin (Ctrl+V) : il est copié."},
        {true, false, "Votre message s'ouvre dans votre programme de courriel, sans le PDF : joignez-le vous-même.",
         "Le dossier du PDF n'a pas pu s'ouvrir sur cet ordinateur. Son chemin est copié : dans la fenêtre de choix "
         "du fichier de votre courriel, collez-le (Ctrl+V)."},
        {false, true,
         "Aucun programme de courriel ne s'est ouvert : cet ordinateur n'en a pas pour les liens « mailto ». Écrivez "
         "le message à fac?t&u#re@roy.ca depuis votre courriel habituel (sur le Web, par exemple), objet « Rappel "
         "amical — facture 2025-007 », et joignez-y le PDF. Son texte est copié, avec l'adresse et l'objet : "
         "collez-le (Ctrl+V).",
         "Le dossier du PDF est ouvert : glissez le fichier dans le message. Ou collez son chemin dans la fenêtre de "
         "choix du fichier de votre courriel : « Copier le chemin du PDF » le copie."},
        {false, false,
         "Aucun programme de courriel ne s'est ouvert : cet ordinateur n'en a pas pour les liens « mailto ».",
         "Le dossier du PDF n'a pas pu s'ouvrir sur cet ordinateur. « Copier le chemin du PDF » copie son chemin : "
         "collez-le dans la fenêtre de choix du fichier de votre courriel."},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(std::string(k.courriel ? "courriel ouvert" : "courriel fermé") +
                     (k.dossier ? ", dossier ouvert" : ", dossier fermé"));
        // The clipboard is shared by all four rounds. Emptying it keeps the copy made by one round
        // from satisfying the check of the next.
        QApplication::clipboard()->clear();
        test::DemandesScriptees q;
        // The two openings are told apart by their scheme, so each can succeed or fail on its own.
        // What is not a mailto link here is the folder.
        q.urls_ouvertes([&](const QUrl& url) { return url.scheme() == "mailto" ? k.courriel : k.dossier; });
        q.cliquer(QMessageBox::Ok);
        const auto voie = app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::string("2025-007"),
                                                          QString("Rappel amical — facture 2025-007"),
                                                          QString("Bonjour,\nPayez."), ecrire_pdf);
        // The value names the route that was taken, not its success: it is the same in the rows
        // where nothing opened.
        EXPECT_EQ(voie, app::courriel::Voie::mailto);
        EXPECT_TRUE(q.programmes().empty());
        // The mail program that opened needs the file; without one, the message is written elsewhere.
        if (k.courriel) {
            attendre_fichier_au_presse_papiers(pdf);
        } else {
            EXPECT_EQ(QApplication::clipboard()->text(), MESSAGE_COPIE);
        }
        ASSERT_EQ(q.urls().size(), 2U);
        // The folder comes first and the link second, and both are tried even when the first one
        // fails.
        EXPECT_EQ(q.urls()[0].toLocalFile().toStdString(), pdf.parent_path().string());
        EXPECT_EQ(q.urls()[1].toEncoded().toStdString(),
                  "mailto:fac%3Ft%26u%23re@roy.ca?subject=Rappel%20amical%20%E2%80%94%20facture%202025-007"
                  "&body=Bonjour%2C%0APayez.");
        ASSERT_EQ(q.boites().size(), 1U);
        const app::Boite b = q.boite_no(0);
        EXPECT_EQ(b.titre, "Courriel");
        EXPECT_TRUE(b.texte.startsWith(QString::fromUtf8(k.debut))) << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains(QString::fromUtf8(k.suite))) << b.texte.toStdString();
        EXPECT_TRUE(b.texte.contains("Le PDF : " + chemin_pdf));
        // Nothing promises what did not happen.
        if (!k.courriel) {
            // The failure texts say "s'est ouvert" and "s'ouvrir", neither of which contains
            // "s'ouvre", so this matches nothing but the promise that a message is opening.
            EXPECT_FALSE(b.texte.contains("s'ouvre")) << b.texte.toStdString();
        }
        if (!k.dossier) {
            EXPECT_FALSE(b.texte.contains("dossier du PDF est ouvert")) << b.texte.toStdString();
        }
        EXPECT_FALSE(b.texte.contains("faites Ctrl+V dans le message"));
        EXPECT_EQ(b.position("Copier le &message"), 0);
        EXPECT_EQ(b.position("&Copier le chemin du PDF"), 1);
        EXPECT_EQ(b.position("Ouvrir le &dossier"), 2);
        EXPECT_EQ(b.position(QMessageBox::Ok), 3);
        // Escape stands for OK, the last button, so leaving the box with the keyboard copies
        // nothing and opens nothing.
        EXPECT_EQ(b.bouton_echappement(), 3);
        lettres_uniques(b);
    }
}

TEST_F(CourrielTest, SansThunderbirdLesBoutonsCopientLeMessageOuvrentLeDossierEtRecopientLeChemin) {
    sans_thunderbird();
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    // Something else takes the clipboard while each box is up; what it held
    // as each box came is kept. The folder opens only when asked again.
    struct Script : test::DemandesScriptees {
        int boite(const app::Boite& b) override {
            // The order matters: the clipboard is read before it is overwritten, then the queued
            // answer is given. The button chosen acts after this method returns, so what it copies
            // is seen when the next box comes.
            presse_papiers.push_back(QApplication::clipboard()->text());
            QApplication::clipboard()->setText("autre chose");
            return DemandesScriptees::boite(b);
        }
        QStringList presse_papiers;
    } q;
    int dossiers = 0;
    // The mailto link is refused by the first condition and does not count. The folder is refused
    // at count 1 and opens at count 2, which is the click on "Ouvrir le &dossier".
    q.urls_ouvertes([&](const QUrl& url) { return url.isLocalFile() && ++dossiers > 1; });
    // Each button other than OK brings the box back, so four answers make four boxes. The text of
    // box n + 1 shows the effect of answer n.
    q.cliquer("Ouvrir le &dossier").cliquer("&Copier le chemin du PDF").cliquer("Copier le &message").cliquer(QMessageBox::Ok);
    app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::string("2025-007"),
                                    QString("Rappel amical — facture 2025-007"), QString("Bonjour,\nPayez."),
                                    ecrire_pdf);
    ASSERT_EQ(q.boites().size(), 4U);
    EXPECT_TRUE(q.boite_no(0).texte.contains("Le dossier du PDF n'a pas pu s'ouvrir"));
    // The second try opened it: the box says so now.
    ASSERT_EQ(q.urls().size(), 3U);
    EXPECT_EQ(q.urls()[2].toLocalFile().toStdString(), pdf.parent_path().string());
    EXPECT_TRUE(q.boite_no(1).texte.contains("Le dossier du PDF est ouvert")) << q.boite_no(1).texte.toStdString();
    EXPECT_FALSE(q.boite_no(1).texte.contains("copié :"));
    EXPECT_TRUE(q.boite_no(2).texte.startsWith("Chemin du PDF copié : collez-le")) << q.boite_no(2).texte.toStdString();
    EXPECT_TRUE(q.boite_no(2).texte.contains("« Copier le message » en copie le texte")) << q.boite_no(2).texte.toStdString();
    EXPECT_TRUE(q.boite_no(3).texte.startsWith("Message copié — l'adresse, l'objet et le texte"))
        << q.boite_no(3).texte.toStdString();
    EXPECT_TRUE(q.boite_no(3).texte.contains("Son texte est copié")) << q.boite_no(3).texte.toStdString();
    // The message at first (no mail program took the link), taken by another
    // program, then the path, then the message again, each on request.
    const QString chemin_pdf = QString::fromStdString(pdf.string());
    // The second box finds "autre chose" because opening the folder copies nothing. Each of the
    // two copy buttons puts its own text back, even though the clipboard had been taken in
    // between.
    EXPECT_EQ(q.presse_papiers, (QStringList{MESSAGE_COPIE, "autre chose", chemin_pdf, MESSAGE_COPIE}));
}

// A message without a file: its text at hand whether a mail program took
// the link or not, and nothing promised of a file.
TEST_F(CourrielTest, SansPieceJointeNiProgrammeRienNEstPromis) {
    sans_thunderbird();
    plateforme::Message m;
    m.destinataire = "a@b.ca";
    m.sujet = "Bonjour";
    m.corps = "Deux mots.";
    const QString copie = QStringLiteral("À : a@b.ca\nObjet : Bonjour\n\nDeux mots.");
    for (const bool courriel : {true, false}) {
        SCOPED_TRACE(courriel);
        // A known text is placed first, so the final check proves that the message replaced it.
        QApplication::clipboard()->setText("avant");
        test::DemandesScriptees q;
        q.urls_ouvertes([&](const QUrl&) { return courriel; });
        q.cliquer("Copier le &message").cliquer(QMessageBox::Ok);
        EXPECT_EQ(app::courriel::ouvrir_message(&apercu_, m), app::courriel::Voie::mailto);
        // Without an attachment there is no folder to show, so the link is the sole opening.
        ASSERT_EQ(q.urls().size(), 1U);
        EXPECT_EQ(q.urls()[0].scheme(), "mailto");
        const app::Boite b = q.boite_no(0);
        EXPECT_EQ(b.texte, courriel ? QString("Votre message s'ouvre dans votre programme de courriel.")
                                    : QString("Aucun programme de courriel ne s'est ouvert : cet ordinateur n'en a pas "
                                              "pour les liens « mailto ». Écrivez le message à a@b.ca depuis votre "
                                              "courriel habituel (sur le Web, par exemple), objet « Bonjour ». Son "
                                              "texte est copié, avec l'adresse et l'objet : collez-le (Ctrl+V)."));
        ASSERT_EQ(b.boutons.size(), 2U);
        EXPECT_EQ(b.position("Copier le &message"), 0);
        lettres_uniques(b);
        EXPECT_FALSE(b.texte.contains("PDF"));
        EXPECT_EQ(QApplication::clipboard()->text(), copie);
        EXPECT_TRUE(q.boite_no(1).texte.startsWith("Message copié")) << q.boite_no(1).texte.toStdString();
    }
}

// A text too long for a link reaches the mail program cut: the box says
// so, and the whole text is one click away.
TEST_F(CourrielTest, UnTexteTropLongPourLeLienEstDitEtCopieEntier) {
    sans_thunderbird();
    // The body grows past 3000 characters and finishes with "Fin.", so a copy that was cut would
    // lack its ending and fail the exact comparison.
    QString corps = QStringLiteral("Bonjour,\n");
    while (corps.size() < 3000) corps += QStringLiteral("Voici le détail de ce qui reste dû, ligne après ligne. ");
    corps += QStringLiteral("Fin.");
    test::DemandesScriptees q;
    q.urls_ouvertes([](const QUrl&) { return true; });
    q.cliquer("Copier le &message").cliquer(QMessageBox::Ok);
    app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::string("2025-007"), QString("Long"), corps,
                                    ecrire_pdf);
    ASSERT_EQ(q.urls().size(), 2U);
    EXPECT_LE(q.urls()[1].toEncoded().size(), static_cast<qsizetype>(plateforme::LONGUEUR_MAX_MAILTO));
    EXPECT_TRUE(q.boite_no(0).texte.contains("Son texte, trop long pour le lien, y arrive coupé"))
        << q.boite_no(0).texte.toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), "À : fac?t&u#re@roy.ca\nObjet : Long\n\n" + corps);
    // A text that fits says nothing of it.
    plateforme::Message court;
    court.corps = corps.left(100).toStdString();
    EXPECT_TRUE(plateforme::corps_entier_dans_le_lien(court));
    // The same message is used again with the long body in place of its first 100 characters, so
    // length is all that changes between the two answers.
    court.corps = corps.toStdString();
    EXPECT_FALSE(plateforme::corps_entier_dans_le_lien(court));
}

TEST_F(CourrielTest, PdfNonEcritRienNOuvre) {
    faux_thunderbird();
    // No answer is queued for the first call, where the writer returns false, because no box
    // should appear. The box numbered 0 below therefore belongs to the second call, where the
    // writer returned true but left no file.
    test::DemandesScriptees q;
    // The writer told the user itself: nothing more is said.
    EXPECT_FALSE(app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::nullopt, std::nullopt,
                                                 std::nullopt, [](const fs::path&) { return false; }));
    // A writer that claims success without a file is not believed.
    q.cliquer(QMessageBox::Ok);
    EXPECT_FALSE(app::courriel::envoyer_document(&apercu_, c(), fid_, "Facture", std::nullopt, std::nullopt,
                                                 std::nullopt, [](const fs::path&) { return true; }));
    EXPECT_EQ(q.boite_no(0).texte, "Le PDF n'a pas pu être écrit : le courriel n'est pas préparé.");
    EXPECT_TRUE(q.programmes().empty());
    EXPECT_TRUE(q.urls().empty());
}

TEST_F(CourrielTest, NomsDefautsBrouillonDemoEtSoumission) {
    // A document without a number is a draft, and its file name says so in place of the number.
    EXPECT_EQ(moteur::envoi::chemin_pdf("Soumission", std::nullopt).filename().string(), "Soumission (brouillon).pdf");
    // A number can never move the file out of the invoices folder.
    const fs::path hostile = moteur::envoi::chemin_pdf("Facture", std::string("../../x/2025:1"));
    EXPECT_EQ(hostile.parent_path(), moteur::chemins::dossier_factures());
    EXPECT_EQ(hostile.filename().string().find('/'), std::string::npos);
    EXPECT_EQ(moteur::envoi::corps_defaut("Note de crédit", std::string("NC-3")),
              "Bonjour,\n\nVous trouverez votre note de crédit NC-3 en pièce jointe.\n\nMerci!");
    EXPECT_EQ(moteur::envoi::sujet_defaut(c(), "Soumission", std::string("S-1")), "Soumission S-1 — Atelier Lune inc.");
    EXPECT_EQ(moteur::envoi::destinataire(c(), fid_), "fac?t&u#re@roy.ca");

    // A demonstration company marks the file and the subject, not the body.
    moteur::chemins::activer_mode_demo("complete");
    EXPECT_EQ(moteur::envoi::chemin_pdf("Facture", std::string("7")).filename().string(), "DÉMO — Facture 7.pdf");
    EXPECT_EQ(moteur::envoi::sujet_defaut(c(), "Facture", std::string("7")), "DÉMO — Facture 7 — Atelier Lune inc.");
    EXPECT_EQ(moteur::envoi::corps_defaut("Facture", std::string("7")).find("DÉMO"), std::string::npos);
}

// ------------------------------------------------------------ payments

class PaiementTest : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        s().emetteur("Atelier", "Atelier inc.");
        fid_ = s().document(test::Document("facture", "2025-001", 1, "2025-06-01").de(s().client("Roy")).montants("1000", "1234.50"));
        c().commit();
    }
    // Fills the dialog and accepts it.
    static std::function<int(QDialog&)> remplir(QString montant, std::optional<QString> mode = std::nullopt,
                                                QString ref = {}) {
        // Everything is captured by value, because the function is called later, once the dialog
        // is shown, when the arguments of remplir() no longer exist.
        return [=](QDialog& d) {
            // The cast to a reference throws if some other dialog is shown, so the script cannot
            // fill in the wrong window.
            auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
            EXPECT_EQ(p.windowTitle(), "Marquer payée");
            if (mode) p.mode->setCurrentText(*mode);
            p.montant->setText(montant);
            p.ref->setText(ref);
            return int(QDialog::Accepted);
        };
    }
    std::optional<factures::ResultatPaiement> payer() {
        // The callback counts how often the caller is told of a recorded payment. The tests expect
        // one call per payment and none after a refusal.
        return app::apercu::marquer_payee(&apercu_, c(), fid_, [this](const factures::ResultatPaiement&) { ++rendus_; });
    }
    std::string statut() { return c().valeur("SELECT statut FROM facture WHERE id=?", {fid_}).texte(); }

    std::int64_t fid_ = 0;
    int rendus_ = 0;
    QWidget apercu_;
};

TEST_F(PaiementTest, VirguleDecimalePartielPuisSoldePayee) {
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& d) {
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
        // Prefilled like every amount the program shows; typed the Quebec way,
        // it reads the same once left.
        EXPECT_EQ(p.montant->text(), "1234.50");
        EXPECT_EQ(p.mode->currentText(), "Interac");
        p.montant->setText("1 000,25");
        // setText() does not emit editingFinished, so the signal is sent by hand to act out
        // leaving the field. That is the moment when "1 000,25" is rewritten as "1000.25".
        emit p.montant->editingFinished();
        EXPECT_EQ(p.montant->text(), "1000.25");
        p.ref->setText("  CONF-9  ");
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    auto r = payer();
    ASSERT_TRUE(r);
    // 1234.50 - 1000.25 = 234.25. A partial payment leaves the invoice at "emise", and the spaces
    // around the reference are gone from the stored row.
    EXPECT_EQ(r->reste, D("234.25"));
    EXPECT_EQ(statut(), "emise");
    EXPECT_EQ(q.boite_no(0).texte, "Paiement inscrit — il reste 234.25\u00a0$ à recevoir.");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE montant=1000.25 AND methode='Interac' AND reference='CONF-9'"), 1);

    q.executer_avec([](QDialog& d) {
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
        // The second dialog proposes the balance and not the invoice total, so accepting it
        // untouched settles the invoice.
        EXPECT_EQ(p.montant->text(), "234.25");
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    r = payer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->statut, "payee");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='payee'"), 1);
    // The same script serves both payments, so the boxes keep counting: 0 is from the partial
    // payment and 1 from the final one.
    EXPECT_EQ(q.boite_no(1).titre, "Payée");
    EXPECT_EQ(q.boite_no(1).texte, "Facture marquée payée — le tampon est sur le document.");
    EXPECT_EQ(rendus_, 2);
}

// A refused amount is said, naming the field and what is wrong with it; the
// dialog comes back as it was left, and nothing is written.
TEST_F(PaiementTest, MontantsRefusesRienInscrit) {
    struct Cas {
        QString montant;
        QString texte;
    };
    for (const Cas& k : {Cas{"douze", "Montant reçu : « douze » n'est pas un nombre (par exemple 200,00) — paiement non inscrit."},
                         Cas{"0", "Montant reçu : « 0 » est zéro (un montant plus grand que zéro est attendu) — paiement non inscrit."},
                         Cas{"-5,00", "Montant reçu : « -5,00 » est négatif (un montant plus grand que zéro est attendu) — "
                                      "paiement non inscrit."}}) {
        SCOPED_TRACE(k.montant.toStdString());
        test::DemandesScriptees q;
        // The refusal is answered with OK and the dialog then returns, which is why a second
        // dialog step is queued. That step checks that the three fields kept their contents and
        // cancels, as accepting again would bring the same refusal.
        q.executer_avec(remplir(k.montant, QStringLiteral("Chèque"), QStringLiteral("CHQ 4417"))).cliquer(QMessageBox::Ok);
        q.executer_avec([&](QDialog& d) {
            auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
            EXPECT_EQ(p.montant->text(), k.montant);
            EXPECT_EQ(p.mode->currentText(), "Chèque");
            EXPECT_EQ(p.ref->text(), "CHQ 4417");
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(payer());
        EXPECT_EQ(q.boite_no(0).titre, "Montant");
        EXPECT_EQ(q.boite_no(0).texte, k.texte);
        // A transaction left open by a refusal would hold back or mix with the next write on this
        // connection, so each round checks that there is none.
        EXPECT_FALSE(c().transaction_ouverte());
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), 0);
    EXPECT_EQ(rendus_, 0);
}

TEST_F(PaiementTest, ListeDeModesVideOuEntreeAjoutDonneNul) {
    // Every method archived: the list holds only the add entry, which is no method.
    c().executer("UPDATE methode_paiement SET archive_le='2025-01-01', actif=0");
    c().commit();
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& d) {
        auto& p = dynamic_cast<app::apercu::DialoguePaiement&>(d);
        EXPECT_EQ(p.mode->count(), 2) << "un séparateur et l'entrée d'ajout";
        // The add entry can be the current text of the list, but it must not be stored as a
        // method. The payment is still accepted, and both the method and the empty reference go in
        // as NULL.
        EXPECT_EQ(p.methode(), std::nullopt);
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    ASSERT_TRUE(payer());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE methode IS NULL AND reference IS NULL"), 1);
}

TEST_F(PaiementTest, AjoutDeModeChequeEtArchive) {
    c().executer("UPDATE methode_paiement SET archive_le='2025-01-01', actif=0 WHERE nom='PayPal'");
    c().commit();
    test::DemandesScriptees q;
    app::apercu::DialoguePaiement d(c(), fid_, &apercu_);
    const QString ajout = app::apercu::DialoguePaiement::ajout();
    // "cheque" is the living "Chèque": nothing written, the cheque label.
    q.saisir(QString(" cheque "));
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "Chèque");
    EXPECT_EQ(d.lbl_ref->text(), "No du chèque");
    EXPECT_EQ(d.ref->placeholderText(), "le numéro du chèque");
    // An archived look-alike: asked, No leaves the list as it was.
    q.saisir(QString("paypal")).cliquer(QMessageBox::No);
    d.mode->setCurrentText(ajout);
    // After No the list goes to "Interac", the mode a new dialog starts with, and not back to
    // "Chèque", which was selected before the add entry. The box has number 0 because finding
    // "Chèque" needed no question.
    EXPECT_EQ(d.mode->currentText(), "Interac");
    EXPECT_EQ(q.boite_no(0).titre, "Mode archivé");
    EXPECT_EQ(q.boite_no(0).texte, "« PayPal » existe déjà mais est archivé. Le réactiver?");
    // Yes reactivates it, committed at once.
    q.saisir(QString("paypal")).cliquer(QMessageBox::Yes);
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "PayPal");
    // The reference label follows the mode: it was "No du chèque" and returns to the general
    // wording for a mode that is not a cheque.
    EXPECT_EQ(d.lbl_ref->text(), "Référence");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM methode_paiement WHERE nom='PayPal' AND archive_le IS NULL"), 1);
    // A new name, then a cancelled prompt.
    q.saisir(QString("Troc"));
    d.mode->setCurrentText(ajout);
    EXPECT_EQ(d.mode->currentText(), "Troc");
    EXPECT_EQ(compter("SELECT COUNT(*) FROM methode_paiement WHERE nom='Troc'"), 1);
    q.saisir(std::nullopt);
    d.mode->setCurrentText(ajout);
    // Cancelling returns to the first entry, so the add entry does not stay selected as if it were
    // a method.
    EXPECT_EQ(d.mode->currentIndex(), 0);
    EXPECT_NE(d.mode->currentText(), ajout);
}

}  // namespace

// ------------------------------------------------------------ from the preview and the reminder

namespace {

TEST_F(CourrielTest, LApercuEcritLeVraiPdfEtLeJoint) {
    faux_thunderbird();
    app::apercu::ApercuFacture apercu(c(), fid_, &apercu_);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    apercu._courriel();
    const fs::path pdf = moteur::chemins::dossier_factures() / "Facture 2025-007.pdf";
    // The preview supplies its own writer here, so the file is checked as a complete PDF and not
    // just for being there.
    EXPECT_TRUE(moteur::pdf::pdf_complet(pdf));
    ASSERT_EQ(q.programmes().size(), 1U);
    // value(1) gives an empty text when the argument is missing, so the check fails instead of
    // reading past the end of the list. The attachment is the last field, hence the comparison
    // with the end.
    EXPECT_TRUE(q.programmes()[0].second.value(1).endsWith(
        QString::fromStdString(",attachment='" + plateforme::uri_fichier(pdf) + "'")));
}

class RelanceTest : public test::FenetreTest {};

TEST_F(RelanceTest, LaRelanceDUneFactureEnRetardPartParCourriel) {
    test::Societe s(base());
    s.emetteur("", "Atelier Lune inc.");
    const auto roy = client("Roy");
    const auto retard =
        s.document(test::Document("facture", "2026-002", 2, "2026-02-02").de(roy).montants("100", "114.98"));
    // The due date is written straight into the row, before the window opens, to give the invoice
    // a term that has passed.
    base().executer("UPDATE facture SET date_echeance='2026-03-04' WHERE id=?", {retard});
    const QByteArray chemin = qgetenv("PATH");
    // A search path that leads nowhere sends the reminder by the mailto route. The former value is
    // put back as soon as the reminder is done.
    qputenv("PATH", "/nonexistent");
    auto& f = ouvrir();
    auto* onglet = f.findChild<app::onglets::OngletFactures*>();
    ASSERT_NE(onglet, nullptr);
    for (int r = 0; r < onglet->tbl()->rowCount(); ++r) {
        // The row is found by the invoice id stored in its first cell, so the test does not depend
        // on how the list is sorted. Making it the current row matters because relancer_sel()
        // works on the selection.
        if (onglet->tbl()->item(r, 0)->data(app::onglets::ROLE_ID).toLongLong() == retard) onglet->tbl()->setCurrentCell(r, 1);
    }
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    onglet->relancer_sel();
    qputenv("PATH", chemin);
    EXPECT_TRUE(moteur::pdf::pdf_complet(moteur::chemins::dossier_factures() / "Facture 2026-002.pdf"));
    ASSERT_EQ(q.urls().size(), 2U);
    // This client was given no address, so the link has nothing between "mailto:" and "?" and
    // still carries the subject and the body for the user to complete.
    EXPECT_TRUE(q.urls()[1].toEncoded().startsWith("mailto:?subject=Rappel%20amical%20%E2%80%94%20facture%202026-002&body="));
    EXPECT_EQ(q.boite_no(0).titre, "Courriel");
}

}  // namespace
