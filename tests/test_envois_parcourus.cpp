// Every road a message the program wrote takes out of it — the preview's
// « Envoyer par courriel… » of an invoice, a draft, a quote and a credit
// note, the invoices tab's reminder of an overdue invoice, the problem
// report's mail — by each way it can leave: Thunderbird found, a mailto:
// link a mail program takes, a link none takes. In each, the subject and the
// text the program wrote reach the user whole, with the address: in the
// mail program, or on the clipboard ready to paste, as the box says.

#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"

#include "app/apercu/apercu_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/probleme/probleme.h"

#include "moteur/documents/envoi.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/plateforme/courriel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QUrlQuery>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace plateforme = moteur::plateforme;

enum class Sortie { thunderbird, lien_pris, lien_sans_programme };

const char* nom_de(Sortie s) {
    switch (s) {
    case Sortie::thunderbird: return "Thunderbird";
    case Sortie::lien_pris: return "lien pris";
    case Sortie::lien_sans_programme: return "lien sans programme";
    }
    return "";
}

// What a message the program wrote holds.
struct Ecrit {
    std::string destinataire, sujet, corps;
};

// The message as the user pastes it into another mail: its address (when
// there is one), its subject, an empty line, its whole text.
QString a_coller(const Ecrit& e) {
    QString t;
    if (!e.destinataire.empty()) t += QStringLiteral("À : ") + QString::fromStdString(e.destinataire) + QLatin1Char('\n');
    return t + QStringLiteral("Objet : ") + QString::fromStdString(e.sujet) + QStringLiteral("\n\n") +
           QString::fromStdString(e.corps);
}

// The answers of the boxes, and what the clipboard held as each came.
struct Seam : test::DemandesScriptees {
    int boite(const app::Boite& b) override {
        au_presse_papiers.push_back(QApplication::clipboard()->text());
        return DemandesScriptees::boite(b);
    }
    QStringList au_presse_papiers;
};

class EnvoisParcourus : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
        chemin_origine_ = qgetenv("PATH");
        fs::create_directories(chemin("bin"));
    }
    void TearDown() override {
        qputenv("PATH", chemin_origine_);
        FenetreTest::TearDown();
    }

    // Thunderbird on the search path, or no program at all on it.
    void preparer(Sortie s) {
        const fs::path tb = chemin("bin/thunderbird");
        if (s == Sortie::thunderbird) {
            std::ofstream(tb) << "#!/bin/sh\nexit 0\n";
            fs::permissions(tb, fs::perms::owner_all);
        } else {
            fs::remove(tb);
        }
        qputenv("PATH", QByteArray::fromStdString(chemin("bin").string()));
    }

    std::int64_t premier(const char* requete) { return base().valeur(requete).entier(); }

    // The preview's own button, clicked.
    static void cliquer_courriel(app::apercu::ApercuFacture& apercu) {
        for (QPushButton* b : apercu.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Envoyer par &courriel…")) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "pas de bouton « Envoyer par courriel… »";
    }

    // A document's message as the preview writes it.
    Ecrit ecrit_par_l_apercu(std::int64_t id) {
        app::apercu::ApercuFacture apercu(base(), id);
        const std::optional<std::string> numero = apercu.statut == "brouillon" ? std::nullopt : apercu.numero;
        const std::string nom = apercu.nom_type.toStdString();
        return {moteur::envoi::destinataire(base(), id), moteur::envoi::sujet_defaut(base(), nom, numero),
                moteur::envoi::corps_defaut(nom, numero)};
    }

    // Sends it one way, then checks that its text reached the user whole.
    void envoyer(const char* quoi, Sortie sortie, const Ecrit& attendu, const std::function<void()>& envoi) {
        SCOPED_TRACE(std::string(quoi) + " · " + nom_de(sortie));
        preparer(sortie);
        QApplication::clipboard()->setText(QStringLiteral("ce qui était là"));
        Seam q;
        q.urls_ouvertes([&](const QUrl& url) { return url.scheme() != "mailto" || sortie == Sortie::lien_pris; });
        q.cliquer(QStringLiteral("Copier le &message")).cliquer(QMessageBox::Ok);
        envoi();
        ASSERT_EQ(q.boites().size(), 2u) << "la boîte n'offre pas « Copier le message »";
        const app::Boite premiere = q.boite_no(0);
        EXPECT_EQ(premiere.titre, QStringLiteral("Courriel"));
        const QString texte = a_coller(attendu);
        switch (sortie) {
        case Sortie::thunderbird: {
            ASSERT_EQ(q.programmes().size(), 1u);
            const QString compose = q.programmes()[0].second.value(1);
            EXPECT_TRUE(compose.contains(QStringLiteral("subject='") + QString::fromStdString(attendu.sujet)))
                << compose.toStdString();
            break;
        }
        case Sortie::lien_pris: {
            const QUrl lien = q.urls().back();
            ASSERT_EQ(lien.scheme(), QStringLiteral("mailto"));
            const QUrlQuery champs(lien);
            EXPECT_EQ(champs.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                      QString::fromStdString(attendu.sujet));
            const QString corps = champs.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
            // Whole in the link, or said cut and one click away.
            if (corps != QString::fromStdString(attendu.corps)) {
                EXPECT_TRUE(premiere.texte.contains(QStringLiteral("trop long pour le lien"))) << premiere.texte.toStdString();
            }
            break;
        }
        case Sortie::lien_sans_programme:
            // Nothing opened it: it is ready to paste as the box shows.
            EXPECT_EQ(q.au_presse_papiers.value(0), texte);
            EXPECT_TRUE(premiere.texte.contains(QStringLiteral("Son texte est copié"))) << premiere.texte.toStdString();
            if (!attendu.destinataire.empty()) {
                EXPECT_TRUE(premiere.texte.contains(QString::fromStdString(attendu.destinataire)));
            }
            EXPECT_TRUE(premiere.texte.contains(QString::fromStdString(attendu.sujet)));
            break;
        }
        // « Copier le message » gives it whole in every way.
        EXPECT_EQ(QApplication::clipboard()->text(), texte);
        EXPECT_TRUE(q.boite_no(1).texte.startsWith(QStringLiteral("Message copié"))) << q.boite_no(1).texte.toStdString();
    }

    QByteArray chemin_origine_;
};

constexpr Sortie SORTIES[] = {Sortie::thunderbird, Sortie::lien_pris, Sortie::lien_sans_programme};

TEST_F(EnvoisParcourus, LeTexteDeChaqueDocumentArriveEntierParChaqueVoie) {
    const struct {
        const char* nom;
        const char* requete;
    } documents[] = {
        {"facture", "SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut='emise'"},
        {"brouillon", "SELECT MIN(id) FROM facture WHERE statut='brouillon'"},
        {"soumission", "SELECT MIN(id) FROM facture WHERE type_doc='soumission' AND numero IS NOT NULL"},
        {"note de crédit", "SELECT MIN(id) FROM facture WHERE type_doc='note_credit' AND numero IS NOT NULL"},
    };
    // A credit note of an issued invoice, issued.
    const std::int64_t note =
        moteur::notes_credit::creer(base(), premier("SELECT MAX(id) FROM facture WHERE type_doc='facture' AND statut='emise'"));
    moteur::factures::finaliser(base(), note);
    for (const auto& d : documents) {
        const std::int64_t id = premier(d.requete);
        ASSERT_GT(id, 0) << d.nom;
        const Ecrit attendu = ecrit_par_l_apercu(id);
        for (const Sortie s : SORTIES) {
            envoyer(d.nom, s, attendu, [&] {
                app::apercu::ApercuFacture apercu(base(), id);
                cliquer_courriel(apercu);
            });
        }
    }
}

// The reminder of an overdue invoice, chosen in its list and sent with the
// tab's « Relancer ».
TEST_F(EnvoisParcourus, LaRelanceArriveEntiereParChaqueVoie) {
    app::FenetrePrincipale& f = ouvrir();
    auto* onglet = f.findChild<app::onglets::OngletFactures*>();
    ASSERT_NE(onglet, nullptr);
    QTableWidget* table = onglet->tbl();
    int retard = -1;
    for (int r = 0; r < table->rowCount() && retard < 0; ++r) {
        if (table->item(r, 0)->data(app::onglets::ROLE_STATUT).toString() == QStringLiteral("en_retard")) retard = r;
    }
    ASSERT_GE(retard, 0) << "aucune facture en retard";
    const std::int64_t id = table->item(retard, 0)->data(app::onglets::ROLE_ID).toLongLong();
    const moteur::factures::Relance r = moteur::vues_listes::relance(base(), id);
    const Ecrit attendu{moteur::envoi::destinataire(base(), id), r.sujet, r.corps};
    QPushButton* relancer = nullptr;
    for (QPushButton* b : onglet->findChildren<QPushButton*>()) {
        if (b->text().contains(QStringLiteral("Re&lancer"))) relancer = b;
    }
    ASSERT_NE(relancer, nullptr);
    for (const Sortie s : SORTIES) {
        envoyer("relance", s, attendu, [&] {
            table->setCurrentCell(retard, 1);
            relancer->click();
        });
    }
}

// The problem report: its text on the clipboard whether or not a mail
// program took the link, and with none, the box names the address and the
// subject to write.
TEST_F(EnvoisParcourus, LeRapportDeProblemeResteAPorteeSansProgrammeDeCourriel) {
    QWidget cible;
    for (const bool pris : {true, false}) {
        SCOPED_TRACE(pris ? "lien pris" : "lien sans programme");
        app::probleme::DialogueProbleme d(nullptr, &base(), &cible);
        d.sujet->setText(QStringLiteral("L'impression s'arrête"));
        d.details->setPlainText(QStringLiteral("Au clic sur Imprimer, rien."));
        d.cb_capture->setChecked(false);
        QApplication::clipboard()->setText(QStringLiteral("ce qui était là"));
        test::DemandesScriptees q;
        q.urls_ouvertes([&](const QUrl& url) { return url.scheme() != "mailto" || pris; });
        q.cliquer(QMessageBox::Ok);
        d._preparer(QStringLiteral("courriel"));
        const QString corps = d.texte_courriel();
        EXPECT_EQ(QApplication::clipboard()->text(), corps);
        const app::Boite b = q.boite_no(0);
        EXPECT_TRUE(b.texte.contains(QStringLiteral("presse-papiers"))) << b.texte.toStdString();
        if (!pris) {
            EXPECT_TRUE(b.texte.contains(QString::fromUtf8(app::probleme::DESTINATAIRE))) << b.texte.toStdString();
            EXPECT_TRUE(b.texte.contains(QStringLiteral("objet « Zelo — L'impression s'arrête »"))) << b.texte.toStdString();
        }
    }
}

}  // namespace
