// Clients and articles made at random as their cards write them, exported,
// then imported into a new company, through the engine as the import window
// runs it and once through the window itself: every field comes back the
// same, no row is lost, none merged with another. The names hold accents,
// both apostrophes, « guillemets », ';' and texts a spreadsheet would run as
// formulas; addresses and notes hold line breaks; clients are in every
// province and abroad, families share their names, their telephones and
// their e-mails. The model below is the test's own: what each field is, and
// the name a client goes by.

#include "support/adresses_au_hasard.h"
#include "support/fenetre_test.h"
#include "support/graines.h"
#include "support/societe_exemple.h"

#include "moteur/echange/echange.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const char* const NUL = "∅";

// ------------------------------------------------------------ the model

struct ClientModele {
    std::string famille, prenom, compagnie, adresse, province, telephone, cellulaire, courriel, langue, note;

    // The name a client goes by: its company, else its first and family name.
    std::string nom() const {
        if (!compagnie.empty()) return compagnie;
        return prenom.empty() ? famille : prenom + " " + famille;
    }
};

struct ArticleModele {
    std::string code, libelle, description, type, unite, nature, categorie;
    std::string prix;  // exact decimal text
    std::optional<std::string> coutant, quantite;
};

// A field as stored: an empty text is none.
std::string ou_nul(const std::string& t) { return t.empty() ? NUL : t; }

std::string joindre(const std::vector<std::string>& champs) {
    std::string r;
    for (const std::string& c : champs) r += (r.empty() ? "" : "\x1F") + c;
    return r;
}

std::string decrire(const ClientModele& c) {
    return joindre({c.nom(), ou_nul(c.prenom), ou_nul(c.famille), ou_nul(c.compagnie), ou_nul(c.adresse),
                    ou_nul(c.province), ou_nul(c.telephone), ou_nul(c.cellulaire), ou_nul(c.courriel), c.langue,
                    ou_nul(c.note), ou_nul(c.courriel)});
}

// A decimal text as the model compares it: its value, the zeros after its
// last significant decimal aside ("12.50" and "12.5", "3.0" and "3").
std::string valeur(std::string d) {
    if (d.find('.') == std::string::npos) return d;
    while (d.back() == '0') d.pop_back();
    if (d.back() == '.') d.pop_back();
    return d;
}

std::string decrire(const ArticleModele& a) {
    return joindre({a.code, a.libelle, a.description, a.type, a.unite, valeur(a.prix),
                    a.coutant ? valeur(*a.coutant) : NUL, a.quantite ? valeur(*a.quantite) : NUL, a.nature,
                    ou_nul(a.categorie)});
}

// Clients and articles drawn from a seed: people of few family names, some
// of a company, companies alone; every text a spreadsheet mangles.
class Carnet {
public:
    explicit Carnet(unsigned graine) : hasard_(graine), adresses_(graine) {}

    std::vector<ClientModele> clients(unsigned n) {
        std::vector<ClientModele> r;
        for (unsigned i = 0; i < n; ++i) r.push_back(client(r, i));
        return r;
    }

    std::vector<ArticleModele> articles(unsigned n) {
        std::vector<ArticleModele> r;
        std::set<std::string> codes;
        for (unsigned i = 0; i < n; ++i) {
            ArticleModele a;
            a.code = parmi(CODES);
            if (!codes.insert(a.code).second) {
                a.code += "-" + std::to_string(i);
                codes.insert(a.code);
            }
            a.libelle = parmi(LIBELLES);
            a.description = entier(3) == 0 ? a.libelle : parmi(DESCRIPTIONS);
            a.type = parmi({"service", "bien", "texte"});
            a.unite = parmi({"unité", "heure", "boîte", "m²", "pi lin.", "h", "l’unité"});
            a.nature = parmi({"taxable", "detaxee", "exoneree"});
            a.categorie = entier(2) == 0 ? std::string() : parmi({"Quincaillerie", "Main-d’œuvre", "=Divers",
                                                                 "Pièces; usagées", "« Spéciaux »"});
            a.prix = entier(6) == 0 ? "0" : decimal(5, 4);
            if (entier(2) == 0) a.coutant = decimal(4, 4);
            if (entier(2) == 0) a.quantite = decimal(4, 3);
            r.push_back(std::move(a));
        }
        return r;
    }

private:
    static inline const std::vector<const char*> FAMILLES{
        "Tremblay", "Gagnon", "Roy", "Côté", "Bouchard", "Gagné", "O'Neil", "D’Amours", "L'Heureux", "St-Pierre",
        "Lévesque", "Nguyễn", "Ørsted", "=HYPERLINK(\"https://x.ca\";\"Roy\")", "+1+1", "@SUM(1)", "-Martin",
        "Dupont; fils", "« Le Grand »", "Roy, Jr."};
    static inline const std::vector<const char*> PRENOMS{
        "Élise", "Marc", "Anne-Marie", "Zoé", "François", "Ève", "Noël", "Jean-Félix", "Chloé", "Luc",
        "Marie-Ève", "=1+1", "'Tit-Jean", "José", "Renée", "Ginette"};
    static inline const std::vector<const char*> COMPAGNIES{
        "L'Érable inc.", "Boulangerie « Chez Marie »", "Café D’Amours", "Toitures Roy; fils",
        "=HYPERLINK(\"https://exemple.ca\")", "@SUM(1) ltée", "+1+1 Conseil", "Les Entreprises Côté",
        "9123-4567 Québec inc.", "Plomberie \"Pro\"", "Atelier, Bois & Fer", "-5 % Liquidation"};
    static inline const std::vector<const char*> NOTES{
        "Payable à 30 jours; merci!", "=HYPERLINK(\"https://exemple.ca/facture\";\"Voir\")", "+1+1", "@SUM(1)",
        "-10 % aux membres", "Livrer à l’arrière\r\nsonner deux fois", "« Client privilégié »\nescompte 2 %",
        "Guillemets \"droits\" et ’courbes’", "x\t=1+1", "'=déjà protégé", "Ligne 1\rLigne 2"};
    static inline const std::vector<const char*> CODES{"VIS-10", "ÉCROU",   "TUYAU 1/2\"", "=A1", "+1+1", "@SUM(1)",
                                                       "CAFÉ; LATTE", "-5", "'07",   "HEURE", "«SPÉCIAL»"};
    static inline const std::vector<const char*> LIBELLES{
        "Vis à bois", "Écrou « hexagonal »", "Tuyau d’acier", "Main-d'œuvre; heure", "=SUM(A1:A3)", "+1+1",
        "@SUM(1)",    "Consultation, 1 h",   "Café \"latte\""};
    static inline const std::vector<const char*> DESCRIPTIONS{
        "Ligne 1\nLigne 2", "Garantie 1 an; pièces et main-d’œuvre\r\nretour en atelier",
        "=HYPERLINK(\"https://exemple.ca\")", "-", "x\t=1+1", "« Qualité » d’origine"};
    static inline const std::vector<const char*> PROVINCES{"QC", "ON", "NB", "NS", "PE", "NL", "MB",
                                                          "SK", "AB", "BC", "YT", "NT", "NU", "HC"};

    unsigned entier(unsigned n) { return static_cast<unsigned>(hasard_() % n); }
    std::string parmi(const std::vector<const char*>& choix) {
        return choix[entier(static_cast<unsigned>(choix.size()))];
    }
    std::string chiffres(unsigned n) {
        std::string s;
        while (s.size() < n) s += static_cast<char>('0' + entier(10));
        return s;
    }
    // Up to `entiers` digits before the point and `decimales` after it.
    std::string decimal(unsigned entiers, unsigned decimales) {
        std::string d = std::to_string(entier(static_cast<unsigned>(std::pow(10, 1 + entier(entiers)))));
        if (const unsigned n = entier(decimales + 1); n != 0) d += "." + chiffres(n);
        return d;
    }
    // A number some client already has, now and then: a family's telephone,
    // a couple's e-mail.
    std::string deja_ou(const std::vector<std::string>& deja, std::string neuf) {
        if (!deja.empty() && entier(5) == 0) return deja[entier(static_cast<unsigned>(deja.size()))];
        return neuf;
    }
    std::string telephone() {
        switch (entier(4)) {
            case 0: return "418 555-" + chiffres(4);
            case 1: return "+1 514 555 " + chiffres(4);
            case 2: return "(819) 555-" + chiffres(4) + " poste " + chiffres(2);
            default: return "450555" + chiffres(4);
        }
    }

    ClientModele client(const std::vector<ClientModele>& avant, unsigned i) {
        ClientModele c;
        const unsigned sorte = entier(10);
        if (sorte < 2) {
            // A company alone, its name its own.
            c.compagnie = parmi(COMPAGNIES);
            while (!compagnies_.insert(c.compagnie).second) c.compagnie = parmi(COMPAGNIES) + " " + std::to_string(i);
        } else if (sorte == 2) {
            // A person without a first name, of a family no one else is of.
            c.famille = parmi(FAMILLES) + "-" + std::to_string(i);
        } else {
            c.famille = parmi(FAMILLES);
            c.prenom = parmi(PRENOMS);
            while (!personnes_.insert(c.famille + "|" + c.prenom).second)
                c.prenom = parmi(PRENOMS) + " " + std::to_string(i);
            if (entier(3) == 0) c.compagnie = parmi(COMPAGNIES);
        }
        place(c);
        std::vector<std::string> telephones, courriels;
        for (const ClientModele& a : avant) {
            for (const std::string* t : {&a.telephone, &a.cellulaire})
                if (!t->empty()) telephones.push_back(*t);
            if (!a.courriel.empty()) courriels.push_back(a.courriel);
        }
        if (entier(4) != 0) c.telephone = deja_ou(telephones, telephone());
        if (entier(2) == 0) c.cellulaire = deja_ou(telephones, telephone());
        if (entier(3) != 0) c.courriel = deja_ou(courriels, "c" + std::to_string(i) + ".facturation@exemple.ca");
        c.langue = entier(3) == 0 ? "en" : "fr";
        if (entier(5) < 3) c.note = parmi(NOTES) + (entier(3) == 0 ? "\n" + parmi(NOTES) : std::string());
        return c;
    }

    // Where the client is: its address's province most often, another one
    // the card holds against it now and then, none only where the address
    // names none.
    void place(ClientModele& c) {
        std::optional<std::string> lue;
        if (entier(6) != 0) {
            const test::AdressesAuHasard::Adresse a = adresses_.suivante();
            c.adresse = a.texte;
            lue = a.province;
        }
        if (lue && entier(4) != 0) {
            c.province = *lue;
        } else if (lue || entier(4) != 0) {
            c.province = parmi(PROVINCES);
        }
    }

    std::mt19937 hasard_;
    test::AdressesAuHasard adresses_;
    std::set<std::string> compagnies_, personnes_;
};

// ------------------------------------------------------------ the companies

// The clients as their cards write them; the articles as theirs do, the
// category as an earlier import left it.
void ecrire(bd::Connexion& conn, const std::vector<ClientModele>& clients, const std::vector<ArticleModele>& articles) {
    for (const ClientModele& m : clients) {
        clients::Fiche f;
        f.nom_famille = m.famille;
        f.prenom = m.prenom;
        f.compagnie = m.compagnie;
        f.adresse = m.adresse;
        f.province = m.province;
        f.telephone = m.telephone;
        f.cellulaire = m.cellulaire;
        f.courriel = m.courriel;
        f.langue = m.langue;
        f.note_facture = m.note;
        clients::enregistrer(conn, f);
    }
    for (const ArticleModele& m : articles) {
        catalogue::Article a;
        a.code = m.code;
        a.libelle_court = m.libelle;
        a.description = m.description;
        a.type_art = m.type;
        a.unite = m.unite;
        a.prix_unitaire = Decimal::depuis_texte(m.prix);
        a.nature = m.nature;
        if (m.coutant) a.prix_coutant = Decimal::depuis_texte(*m.coutant);
        if (m.quantite) a.quantite_stock = Decimal::depuis_texte(*m.quantite);
        const std::int64_t id = catalogue::enregistrer_article(conn, std::nullopt, a);
        if (!m.categorie.empty()) conn.executer("UPDATE article SET categorie=? WHERE id=?", {m.categorie, id});
    }
    conn.commit();
}

std::string champ(const bd::Valeur& v) { return v.est_nul() ? NUL : v.texte(); }
std::string nombre(const bd::Valeur& v) { return v.est_nul() ? NUL : valeur(v.texte()); }

// What a company holds of its clients and articles, each as the model
// describes it, in one order.
std::vector<std::string> clients_de(bd::Connexion& conn) {
    std::vector<std::string> r;
    conn.pour_chaque(
        "SELECT nom, prenom, nom_famille, compagnie, adresse, province, telephone, cellulaire, courriel_affiche, "
        "langue, note_facture, (SELECT courriel FROM client_courriel WHERE client_id=client.id AND principal=1 AND "
        "actif=1) FROM client WHERE COALESCE(systeme,0)=0",
        {}, [&](const bd::Ligne& l) {
            std::vector<std::string> champs;
            for (std::size_t i = 0; i < l.taille(); ++i) champs.push_back(champ(l[i]));
            r.push_back(joindre(champs));
        });
    std::sort(r.begin(), r.end());
    return r;
}

std::vector<std::string> articles_de(bd::Connexion& conn) {
    std::vector<std::string> r;
    conn.pour_chaque("SELECT code, libelle_court, description, type_art, unite, prix_unitaire, prix_coutant, "
                     "quantite_stock, nature, categorie FROM article",
                     {}, [&](const bd::Ligne& l) {
                         r.push_back(joindre({champ(l[0]), champ(l[1]), champ(l[2]), champ(l[3]), champ(l[4]),
                                              nombre(l[5]), nombre(l[6]), nombre(l[7]), champ(l[8]), champ(l[9])}));
                     });
    std::sort(r.begin(), r.end());
    return r;
}

template <class T>
std::vector<std::string> attendus(const std::vector<T>& modeles) {
    std::vector<std::string> r;
    for (const T& m : modeles) r.push_back(decrire(m));
    std::sort(r.begin(), r.end());
    return r;
}

// What one company holds that the model does not, and what it lacks: both
// empty when every row came back the same, none lost, none merged.
std::string ecarts(const std::vector<std::string>& attendus, const std::vector<std::string>& obtenus) {
    std::vector<std::string> manquants, en_trop;
    std::set_difference(attendus.begin(), attendus.end(), obtenus.begin(), obtenus.end(),
                        std::back_inserter(manquants));
    std::set_difference(obtenus.begin(), obtenus.end(), attendus.begin(), attendus.end(), std::back_inserter(en_trop));
    std::string r;
    for (const std::string& m : manquants) r += "\n  manque : " + m;
    for (const std::string& e : en_trop) r += "\n  en trop : " + e;
    return r;
}

std::vector<std::string> sans_province(const std::vector<ClientModele>& clients) {
    std::vector<std::string> r;
    for (const ClientModele& c : clients)
        if (c.province.empty()) r.push_back(c.nom());
    std::sort(r.begin(), r.end());
    return r;
}

class AllerRetour : public test::FenetreTest {
protected:
    // The file the source company's export writes.
    fs::path exporte(bd::Connexion& source, const char* quoi, unsigned graine) {
        return echange::exporter(source, quoi, racine() / (std::string(quoi) + std::to_string(graine) + ".csv"));
    }
};

}  // namespace

// Through the engine, as the import window calls it: the file read, its
// headings found, its columns guessed, its rows imported.
TEST_F(AllerRetour, ChaqueChampRevientTelQuel) {
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_ALLER_RETOUR", {1, 2, 3, 4, 5, 6})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        Carnet carnet(graine);
        const auto clients = carnet.clients(20 + graine % 40);
        const auto articles = carnet.articles(10 + graine % 25);
        bd::Connexion source = nouvelle_base("source" + std::to_string(graine) + ".db");
        ecrire(source, clients, articles);
        ASSERT_EQ(ecarts(attendus(clients), clients_de(source)), "");
        ASSERT_EQ(ecarts(attendus(articles), articles_de(source)), "");

        bd::Connexion cible = nouvelle_base("cible" + std::to_string(graine) + ".db");
        test::atelier_par_l_assistant(cible);
        const auto lu = [&](const char* quoi, const echange::Champs& champs) {
            const echange::Tableau t =
                echange::situer_entetes(echange::lire_tableau(exporte(source, quoi, graine)), champs);
            EXPECT_EQ(t.ligne_entetes, 1u);
            return std::pair(t, echange::deviner_colonnes(t.entetes, champs));
        };
        const auto [fichier_clients, carte_clients] = lu("clients", echange::CHAMPS_CLIENT_IMPORT);
        const echange::RapportClients rc = echange::importer_clients(cible, fichier_clients, carte_clients);
        EXPECT_EQ(rc.importes, static_cast<std::int64_t>(clients.size()));
        EXPECT_TRUE(rc.doublons.empty()) << rc.doublons.front().nom;
        EXPECT_TRUE(rc.refusees.empty()) << rc.refusees.front();
        EXPECT_EQ(rc.lignes_vides, 0);
        std::vector<std::string> a_choisir = rc.sans_province;
        std::sort(a_choisir.begin(), a_choisir.end());
        EXPECT_EQ(a_choisir, sans_province(clients));

        const auto [fichier_articles, carte_articles] = lu("articles", echange::CHAMPS_ARTICLE);
        const echange::RapportArticles ra = echange::importer_articles(cible, fichier_articles, carte_articles);
        EXPECT_EQ(ra.importes, static_cast<std::int64_t>(articles.size()));
        EXPECT_TRUE(ra.refusees.empty()) << ra.refusees.front();
        cible.commit();

        EXPECT_EQ(ecarts(attendus(clients), clients_de(cible)), "");
        EXPECT_EQ(ecarts(attendus(articles), articles_de(cible)), "");

        // The same file again: every row is a client now there, skipped and
        // named by its row of the file, and nothing is added.
        const echange::RapportClients encore = echange::importer_clients(cible, fichier_clients, carte_clients);
        EXPECT_EQ(encore.importes, 0);
        std::vector<std::string> sautes, noms;
        for (std::size_t i = 0; i < encore.doublons.size(); ++i) {
            EXPECT_EQ(encore.doublons[i].ligne, i + 2);
            sautes.push_back(encore.doublons[i].nom);
        }
        for (const ClientModele& c : clients) noms.push_back(c.nom());
        std::sort(sautes.begin(), sautes.end());
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(sautes, noms);
        const echange::RapportArticles deja = echange::importer_articles(cible, fichier_articles, carte_articles);
        EXPECT_EQ(deja.existants.size(), articles.size());
        cible.rollback();
    }
}

// Through the window, from the Fichier menu, into the company the
// assistant made: the same clients and articles come back.
TEST_F(AllerRetour, ParLaFenetreDImport) {
    constexpr unsigned GRAINE = 7;
    Carnet carnet(GRAINE);
    const auto clients = carnet.clients(40);
    const auto articles = carnet.articles(25);
    bd::Connexion source = nouvelle_base("source.db");
    ecrire(source, clients, articles);
    test::atelier_par_l_assistant(base());
    auto& f = ouvrir();
    for (const char* quoi : {"clients", "articles"}) {
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(exporte(source, quoi, GRAINE).string()))
            .cliquer(QMessageBox::Yes)
            .cliquer(QMessageBox::Ok);
        f._importer(QString::fromLatin1(quoi));
        ASSERT_EQ(d.boites().size(), 2u) << quoi;
        const std::size_t n = std::string(quoi) == "clients" ? clients.size() : articles.size();
        EXPECT_TRUE(d.boite_no(1).texte.startsWith(QString::number(n) + QStringLiteral(" fiches importées.")))
            << d.boite_no(1).texte.toStdString();
        EXPECT_FALSE(d.boite_no(1).texte.contains(QStringLiteral("sautée"))) << d.boite_no(1).texte.toStdString();
        EXPECT_FALSE(d.boite_no(1).texte.contains(QStringLiteral("refusée"))) << d.boite_no(1).texte.toStdString();
    }
    bd::Connexion engagee = bd::connexion(chemins::chemin_bd());
    EXPECT_EQ(ecarts(attendus(clients), clients_de(engagee)), "");
    EXPECT_EQ(ecarts(attendus(articles), articles_de(engagee)), "");
}
