// The start of the company's holder settles what the vault left to do, with
// questions that take the user's time: a sheet never confirmed shown again,
// a new password after an unlock by the recovery key. Another computer takes
// the company while one of them is open (this one asleep): the vault's file
// is not written after it, the user is told, and the start goes on as a
// consultation that writes nothing — the other computer's lock kept.

#include "support/sequence.h"

#include "app/principale/fenetre_principale.h"

#include "moteur/securite/coffre.h"

#include <QMessageBox>

namespace {

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace coffre = moteur::coffre;

using CoffrePrisAuDemarrage = test::SequenceDemarrage;

}  // namespace

TEST_F(CoffrePrisAuDemarrage, LeCoffreNEstPasReecritApresLaPrise) {
    const QString NOUVEAU = QStringLiteral("Érable-rouge-2027!");
    struct Cas {
        const char* quoi;
        bool feuille_confirmee;  // else shown again at the start
        // The start's answers; `prise` takes the company and notes the
        // vault's file as it stands then.
        std::function<void(test::DemandesScriptees&, const std::string& secours, const std::function<void()>& prise)>
            repondre;
    };
    std::string montree;
    const std::vector<Cas> cas{
        {"feuille refaite, prise pendant qu'elle est montrée", false,
         [&](test::DemandesScriptees& d, const std::string&, const std::function<void()>& prise) {
             d.executer_avec(deverrouiller({{QString::fromLatin1(MDP), QString()}}))
                 .cliquer(QMessageBox::Ok)
                 .executer_avec([&, prise](QDialog& feuille) {
                     prise();
                     return confirmer_feuille(montree)(feuille);
                 });
         }},
        {"nouveau mot de passe après la clé de secours, prise pendant qu'il est confirmé", true,
         [&](test::DemandesScriptees& d, const std::string& secours, const std::function<void()>& prise) {
             d.executer_avec(deverrouiller({{QString(), QString::fromStdString(secours)}}))
                 .cliquer(QMessageBox::Yes)
                 .saisir(NOUVEAU)
                 .saisir(NOUVEAU, prise);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        fs::remove_all(dossier());
        preparer_normale();
        const std::string secours = chiffrer(c.feuille_confirmee);
        std::string coffre_a_la_prise;
        const auto prise = [&] {
            verrou_d_autrui(0);
            coffre_a_la_prise = test::lire_fichier(dossier() / coffre::NOM_COFFRE);
        };
        std::string base_a_la_fin;
        test::DemandesScriptees d;
        c.repondre(d, secours, prise);
        d.cliquer(QMessageBox::Ok);
        EXPECT_EQ(lancer([&](app::FenetrePrincipale& f) {
                      EXPECT_TRUE(f.conn().consultation());
                      EXPECT_THROW(f.conn().executer("DELETE FROM client"), moteur::ErreurValidation);
                      return 42;
                  }),
                  42);
        ASSERT_FALSE(coffre_a_la_prise.empty());
        EXPECT_EQ(test::lire_fichier(dossier() / coffre::NOM_COFFRE), coffre_a_la_prise);
        EXPECT_EQ((*moteur::poste::lire_verrou(bd()))["poste"], "AUTRE-PC");
        bool dite = false;
        for (const app::Boite& b : d.boites()) {
            dite = dite || b.texte.startsWith(QStringLiteral("Rien n'a été enregistré : l'ordinateur « AUTRE-PC » a pris "
                                                             "cette compagnie"));
        }
        EXPECT_TRUE(dite);
        // The password of before still opens, and the new one does not.
        EXPECT_TRUE(coffre::deverrouiller(std::string(MDP)));
        EXPECT_FALSE(coffre::deverrouiller(NOUVEAU.toStdString()));
        qApp->setProperty("lecture_seule", QVariant());
        bd::CLE_SESSION.effacer();
    }
}
