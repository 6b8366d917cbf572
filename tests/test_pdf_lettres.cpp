// Every PDF the program makes reads back (poppler's pdftotext) with the
// words it was given, letter for letter: no ligature stands for "fi", "fl"
// or "ffi" in its text, and the accents stay on their letters, so that a
// viewer's search or an accountant's tool finds "confiance", "fictif" or a
// client's name. The words are drawn at fixed seeds from an alphabet heavy
// with f, i, l and accents, and go where the user's own words go: a client's
// name, a document's lines and note, a list's rows. The program's own
// sheets (the recovery sheet, the licence) read back with their own words.
// Each PDF is made on the user's path: saved from the preview, printed to a
// file through the print dialog, written for a reminder's mail, drawn for
// the year-end package, exported as a list.

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"
#include "support/demandes_tolerantes.h"
#include "support/graines.h"
#include "support/societe_exemple.h"
#include "support/texte_pdf.h"

#include "app/apercu/apercu_facture.h"
#include "app/coffre/feuille_secours.h"
#include "app/demarrage/cluf.h"
#include "app/rapports/document_pdf.h"

#include "moteur/documents/document_lu.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/envoi.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport_listes.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>

#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;
namespace enr = moteur::enregistrement;

// Pieces of words: the letters that make ligatures, and French accents.
const char* const MORCEAUX[] = {"f", "fi", "fl", "ff", "ffi", "ffl", "ft", "fj", "i", "l", "é", "è", "ê", "ë", "à", "â",
                                "ç", "î", "ï", "ô", "œ", "ù", "û", "ÿ", "a", "e", "o", "u", "n", "r", "s", "t", "É", "F"};

// A word of two to five pieces, each holding an f.
QString mot(std::mt19937& hasard) {
    std::uniform_int_distribution<std::size_t> piece(0, std::size(MORCEAUX) - 1);
    std::uniform_int_distribution<int> longueur(2, 5);
    QString m = QStringLiteral("f");
    for (int n = longueur(hasard); n > 0; --n) m += QString::fromUtf8(MORCEAUX[piece(hasard)]);
    // Now and then the word opens on a capital, as a name does.
    if (hasard() % 3 == 0) m[0] = m[0].toUpper();
    return m;
}

QStringList mots(std::mt19937& hasard, int n) {
    QStringList m;
    for (int i = 0; i < n; ++i) m << mot(hasard);
    return m;
}

// The words of a text: its runs of letters and digits.
QStringList mots_de(const QString& texte) {
    static const QRegularExpression separation(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return texte.split(separation, Qt::SkipEmptyParts);
}

// What of `donnes` the PDF's text does not hold as it was given, and each
// ligature it holds instead of letters; one line each.
QStringList mal_lus(const fs::path& pdf, const QStringList& donnes) {
    QStringList fautes;
    if (!fs::exists(pdf)) return {QStringLiteral("pas de PDF : ") + QString::fromStdString(pdf.string())};
    const QString lu = QString::fromStdString(test::texte_pdf(pdf));
    const QStringList trouves = mots_de(lu);
    for (const QString& m : donnes) {
        if (!trouves.contains(m)) fautes << QStringLiteral("« %1 » absent").arg(m);
    }
    for (const QChar c : lu) {
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) fautes << QStringLiteral("ligature U+%1").arg(c.unicode(), 4, 16);
    }
    fautes.removeDuplicates();
    return fautes;
}

class PdfLettres : public test::BaseSociete, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        hasard.seed(GetParam());
        // The footer every document prints.
        pied = QStringLiteral("Merci de votre confiance ") + mots(hasard, 2).join(QLatin1Char(' '));
        c().executer("UPDATE emetteur SET texte_pied=?", {pied.toStdString()});
        c().commit();
    }

    // A document of `type_doc` for a client named with two random words, of
    // three lines of random words and a note of them; issued. The words it
    // carries are added to `donnes`.
    std::int64_t document(const std::string& type_doc, QStringList& donnes) {
        const QStringList nom = mots(hasard, 2);
        enr::Document d;
        d.type_doc = type_doc;
        d.client_id = s().client(nom.join(QLatin1Char(' ')).toStdString());
        for (int i = 0; i < 3; ++i) {
            const QStringList ligne = mots(hasard, 3);
            d.lignes.push_back({ligne.join(QLatin1Char(' ')).toStdString(), moteur::Decimal(1), moteur::Decimal::depuis_texte("100.00"),
                                std::nullopt, "service", "taxable"});
            donnes << ligne;
        }
        const QStringList note = mots(hasard, 4);
        d.entete.note_client = note.join(QLatin1Char(' ')).toStdString();
        d.entete.date_emission = "2025-06-30";
        const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
        c().commit();
        moteur::factures::finaliser(c(), r.facture_id, std::string("2025-06-30"));
        c().commit();
        donnes << nom << note << mots_de(pied);
        return r.facture_id;
    }

    std::mt19937 hasard;
    QString pied;
};

// An invoice, a quote and a credit note, each saved from its preview, printed
// to a file and written for its mail; then the year-end package of them all.
TEST_P(PdfLettres, ChaqueDocumentGardeSesMotsTelsQuIlsSontTapes) {
    std::map<std::int64_t, QStringList> documents;
    QStringList facture_mots;
    const std::int64_t facture = document("facture", facture_mots);
    documents[facture] = facture_mots;
    QStringList soumission_mots;
    documents[document("soumission", soumission_mots)] = soumission_mots;
    const std::int64_t note = moteur::notes_credit::creer(c(), facture);
    c().commit();
    moteur::factures::finaliser(c(), note, std::string("2025-06-30"));
    c().commit();
    documents[note] = facture_mots;
    // The package holds the invoices and credit notes: what the accountant books.
    const std::map<std::int64_t, QStringList> comptables{{facture, facture_mots}, {note, facture_mots}};

    for (const auto& [id, donnes] : documents) {
        SCOPED_TRACE(id);
        app::apercu::ApercuFacture apercu(c(), id);
        const fs::path enregistre = chemin("enregistre_" + std::to_string(id) + ".pdf");
        apercu._ecrire_pdf(enregistre);
        EXPECT_EQ(mal_lus(enregistre, donnes), QStringList()) << "enregistré";

        const fs::path imprime = chemin("imprime_" + std::to_string(id) + ".pdf");
        {
            test::DemandesScriptees q;
            q.imprimer_vers(QString::fromStdString(imprime.string()));
            apercu._imprimer();
        }
        EXPECT_EQ(mal_lus(imprime, donnes), QStringList()) << "imprimé";

        // The mail, as a reminder sends it: the program writes the PDF it joins.
        {
            test::DemandesTolerantes q(QString{});
            apercu._courriel(QStringLiteral("Petit rappel"), QStringLiteral("Bonjour"));
        }
        const moteur::document_lu::Entete e = *moteur::document_lu::lire_entete(c(), id);
        const fs::path joint = moteur::envoi::chemin_pdf(apercu.nom_type.toStdString(), e.numero);
        EXPECT_EQ(mal_lus(joint, donnes), QStringList()) << "joint au courriel";
    }

    const moteur::paquet_comptable::Paquet paquet = moteur::paquet_comptable::preparer(
        c(), "2025-01-01", "2025-12-31", app::rapports::ecrire_pdf_document, {}, QDate(2025, 6, 30), 2);
    ASSERT_EQ(paquet.pdfs.size(), comptables.size());
    QStringList tous;
    for (const auto& [id, donnes] : comptables) tous << donnes;
    QStringList lus;
    for (const fs::path& pdf : paquet.pdfs) lus << QString::fromStdString(test::texte_pdf(pdf));
    const QStringList trouves = mots_de(lus.join(QLatin1Char('\n')));
    for (const QString& m : tous) EXPECT_TRUE(trouves.contains(m)) << "paquet : « " << m.toStdString() << " » absent";
    for (const fs::path& pdf : paquet.pdfs) EXPECT_EQ(mal_lus(pdf, {}), QStringList()) << pdf;
}

// The clients, the inventory and the suppliers exported as PDF tables.
TEST_P(PdfLettres, ChaqueListeExporteeGardeSesMots) {
    QStringList clients, articles, fournisseurs;
    for (int i = 0; i < 6; ++i) {
        const QStringList nom = mots(hasard, 2);
        s().client(nom.join(QLatin1Char(' ')).toStdString());
        clients << nom;
        const QStringList fournisseur = mots(hasard, 2);
        s().fournisseur(fournisseur.join(QLatin1Char(' ')).toStdString());
        fournisseurs << fournisseur;
        const QStringList article = mots(hasard, 2);
        const std::string libelle = article.join(QLatin1Char(' ')).toStdString();
        c().executer("INSERT INTO article (code, libelle_court, description, type_art, nature, prix_unitaire) "
                     "VALUES (?, ?, ?, 'service', 'taxable', 10)",
                     {"A" + std::to_string(i), libelle, libelle});
        articles << article;
    }
    c().commit();
    for (const auto& [quoi, donnes] : std::map<std::string, QStringList>{
             {"clients", clients}, {"inventaire", articles}, {"fournisseurs", fournisseurs}}) {
        SCOPED_TRACE(quoi);
        const fs::path pdf = moteur::rapport_listes::generer(c(), quoi, chemin("listes"), std::nullopt, false, "pdf");
        EXPECT_EQ(mal_lus(pdf, donnes), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Graines, PdfLettres, ::testing::ValuesIn(test::graines_demandees("ZELO_PDF_LETTRES", {1, 2, 3})));

// The program's own sheets, printed to a file through the print dialog:
// every word they show is in their PDF's text, as they show it.
class FeuillesImprimees : public test::BaseSociete {};

TEST_F(FeuillesImprimees, LaFeuilleDeSecoursEtLeContratGardentLeursMots) {
    const QString cle = QStringLiteral("ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567");
    const std::unique_ptr<QDialog> feuille(app::coffre::construire_feuille_secours(nullptr, cle));
    QTextDocument sa_feuille;
    sa_feuille.setHtml(app::coffre::html_feuille_secours(cle));
    const fs::path secours = chemin("secours.pdf");
    {
        test::DemandesScriptees q;
        q.imprimer_vers(QString::fromStdString(secours.string()));
        feuille->findChild<QPushButton*>(QStringLiteral("b_imprimer"))->click();
    }
    EXPECT_EQ(mal_lus(secours, mots_de(sa_feuille.toPlainText())), QStringList());

    app::demarrage::DialogueCLUF contrat(c());
    const fs::path cluf = chemin("contrat.pdf");
    {
        test::DemandesScriptees q;
        q.imprimer_vers(QString::fromStdString(cluf.string()));
        contrat.b_imprimer->click();
    }
    EXPECT_EQ(mal_lus(cluf, mots_de(contrat.texte->toPlainText())), QStringList());
}

}  // namespace
