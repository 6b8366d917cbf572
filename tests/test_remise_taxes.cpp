// What the accountant's figures ask to remit: the TVH collected from clients
// of another province goes with the TPS on the federal return (line 105, the
// federal net, the total to pay), in the workbook and in the CSV pack alike;
// and an untaxed invoice is put down to an exempt client only when it was.

#include "support/classeur_lu.h"
#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/taxes.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"

using namespace moteur;
using test::Depense;
using test::Document;
using Rangee = std::vector<std::string>;

namespace rx = moteur::rapport_xlsx;

namespace {

class RemiseDesTaxes : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 2, 3), QTime(10, 0)));
    }
};

}  // namespace

// The TVH of another province is remitted with the TPS on the federal
// return: it enters line 105, the federal net and the total to pay, in the
// workbook and in the CSV pack alike. "Client exonéré" is said only of a
// client exempt of the taxes that were due.
TEST_F(RemiseDesTaxes, LaTvhPercueSeRemetAvecLaTpsDansLeClasseurEtLePaquet) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("Atelier", "Atelier inc.");
    int ordre = 0;
    for (const char* code : {"TPS", "TVQ", "TVH"}) s.taxe(code, ++ordre);
    taxes::saisir_taux(c, "TPS", Decimal(5), "sous_total", "2020-01-01");
    taxes::saisir_taux(c, "TVQ", Decimal::depuis_texte("9.975"), "sous_total", "2020-01-01");
    taxes::saisir_taux(c, {"TVH", Decimal(13), "sous_total", "2020-01-01", std::nullopt, std::nullopt, "ON"});
    const std::int64_t quebec = s.client("Luc");
    taxes::poser_exemptions(c, "client", quebec, {"TVH"}, std::string("Client au Québec"));
    const std::int64_t ontario = s.client("Constructions Ltd");
    taxes::poser_exemptions(c, "client", ontario, {"TPS", "TVQ"}, std::string("Client en Ontario"));
    const std::int64_t bande = s.client("Conseil de bande");
    taxes::poser_exemptions(c, "client", bande, {"TPS", "TVQ", "TVH"});
    s.document(Document("facture", "F-1", 1, "2025-02-01").de(quebec).montants("100", "114.98")
                   .ligne("taxable", "100").taxe("TPS", "5").taxe("TVQ", "9.98"));
    s.document(Document("facture", "F-2", 2, "2025-02-02").de(ontario).montants("100", "113")
                   .ligne("taxable", "100").taxe("TVH", "13"));
    s.document(Document("facture", "F-3", 3, "2025-02-03").de(bande).montants("200", "200").ligne("taxable", "200"));
    // Issued by an older version without its taxes: the client owed them.
    s.document(Document("facture", "F-4", 4, "2025-02-04").de(quebec).montants("50", "50").ligne("taxable", "50"));
    s.depense(Depense("2025-03-01", "115").taxes("5", "10"));
    const test::ClasseurLu lu(
        rx::generer(c, "2025-01-01", "2025-12-31", chemin("rapports"), {"taxes", "factures", "sommaire"}));

    const test::FeuilleLue& t = lu.feuille("Taxes");
    EXPECT_EQ(t.rangee(4), (Rangee{"B4=TPS perçue sur vos ventes", "C4=5"}));
    EXPECT_EQ(t.rangee(5), (Rangee{"B5=TVH perçue sur vos ventes", "C5=13"}));
    EXPECT_EQ(t.rangee(6), (Rangee{"B6=TPS payée sur vos achats (dépenses)", "C6=5"}));
    EXPECT_EQ(t.rangee(7), (Rangee{"B7=TPS et TVH — à remettre (négatif = remboursement)", "C7==C4+C5-C6"}));
    EXPECT_EQ(t.rangee(11), (Rangee{"B11=TVQ — à remettre (négatif = remboursement)", "C11==C9-C10"}));
    EXPECT_EQ(t.rangee(12), (Rangee{"B12=TOTAL à payer (négatif = à recevoir)", "C12==C7+C11"}));
    EXPECT_DOUBLE_EQ(t.nombre("C7"), 13);
    EXPECT_DOUBLE_EQ(t.nombre("C11"), -0.02);
    EXPECT_DOUBLE_EQ(t.nombre("C12"), 12.98);
    // No TVH row of its own outside the federal block.
    EXPECT_EQ(t.rangee(14), Rangee{"B14=Ventes qui n'ont pas porté de taxes"});
    EXPECT_EQ(t.rangee(15), (Rangee{"B15=   Client exonéré", "C15=200"}));
    EXPECT_EQ(t.rangee(16), (Rangee{"B16=   Aucune taxe perçue", "C16=50"}));
    EXPECT_EQ(t.rangee(22), (Rangee{"A22=105", "B22=TPS et TVH perçues", "C22=18"}));
    EXPECT_EQ(t.rangee(24), (Rangee{"A24=113", "B24=TPS nette", "C24==C7"}));
    EXPECT_DOUBLE_EQ(t.nombre("C24"), 13);

    const test::FeuilleLue& f = lu.feuille("Factures");
    EXPECT_EQ(f.texte("K7"), "Client exonéré");
    EXPECT_EQ(f.texte("K8"), "Aucune taxe perçue — à vérifier");
    EXPECT_EQ(lu.feuille("Sommaire").texte("A7"), "TPS et TVH nettes (perçues − TPS payée)");
    EXPECT_DOUBLE_EQ(lu.feuille("Sommaire").nombre("B7"), 13);

    const rapport::ResumePaquet paquet = rapport::generer(c, "2025-01-01", "2025-12-31", chemin("paquet"));
    const std::string resume = test::lire_fichier(paquet.fichiers.back());
    EXPECT_NE(resume.find("TPS et TVH — à remettre (négatif = remboursement);\"13,00\"\r\n"), std::string::npos)
        << resume;
    EXPECT_NE(resume.find("TVQ — à remettre (négatif = remboursement);\"-0,02\"\r\n"), std::string::npos);
    EXPECT_NE(resume.find("TOTAL à payer (négatif = à recevoir);\"12,98\"\r\n"), std::string::npos);
}

