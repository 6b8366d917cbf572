// Dates and amounts checked where they enter the engine, and stored numbers
// that always read back.

#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/depenses.h"
#include "moteur/fiches/fournisseurs.h"
#include "moteur/fiches/listes.h"
#include "moteur/fiches/notes_client.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;

namespace {

// Decimals are built from text so that a case keeps its exact digits and scale: a double could not
// hold 0.3333333333333333 as written, nor the trailing zeros of 12.34500000. The tables below pair
// such a value with the sentence expected from refus, which runs the action and gives back
// "(accepté)" when nothing is thrown. Values typed with a comma go to the input functions as plain
// strings instead.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

using test::refus;

}  // namespace

// ---------------------------------------------------------------- the shared rules

TEST(Saisies, DatesDuCalendrierEnFormeIso) {
    struct Cas {
        const char* texte;
        bool valide;
    };
    // The calendar counts as well as the shape: 29 February exists in 2024 and in 2000 (divisible
    // by 400) but not in 2023, and year 0001 passes where 0000 does not. "+024-06-15" has ten
    // characters and its dashes in the right places, so length and dashes alone would let it
    // through; the sign is what makes it fail.
    const Cas cas[] = {
        {"2024-06-15", true},  {"2024-02-29", true},  {"2000-02-29", true},  {"0001-01-01", true},
        {"2024-6-15", false},  {"2025-1-1", false},   {"2023-02-29", false}, {"2024-13-01", false},
        {"2024-04-31", false}, {"2024-00-10", false}, {"2024-01-00", false}, {"0000-01-01", false},
        {"2024/06/15", false}, {" 2024-06-15", false}, {"2024-06-15 ", false}, {"2024-06-1a", false},
        {"20240615", false},   {"", false},           {"+024-06-15", false}, {"2024-06-15T00:00", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        // The predicate and the throwing check run on the same text, so one cannot drift from the
        // other.
        EXPECT_EQ(saisies::est_date_iso(c.texte), c.valide);
        // The sentence quotes the text untouched: for " 2024-06-15" the leading space must show
        // between the quotation marks, since it is the reason for the refusal.
        const std::string attendu =
            c.valide ? "(accepté)" : std::string("Date invalide : « ") + c.texte + " » (AAAA-MM-JJ attendu).";
        EXPECT_EQ(refus([&] { saisies::date_iso(std::string(c.texte), "Date"); }), attendu);
    }
    // An absent optional date passes; the engine puts today in its place.
    EXPECT_EQ(refus([] { saisies::date_iso(std::optional<std::string>(), "Date"); }), "(accepté)");
}

TEST(Saisies, MontantsDeDeuxDecimalesEtBornes) {
    struct Cas {
        const char* texte;
        const char* message;  // nullptr when accepted
    };
    // Decimals are counted on the value, not on the way it is written: 12.500 passes as 12.50,
    // while 12.345 needs three. The bound is inclusive and holds for both signs, so
    // 999999999999.99 passes and one cent more, 1000000000000, is out. Exponents are accepted on
    // the way in (1E+3 is 1000), but the sentences spell the number out in plain digits.
    const Cas cas[] = {
        {"12.50", nullptr},
        {"12.500", nullptr},
        {"-45.10", nullptr},
        {"0", nullptr},
        {"1E+3", nullptr},
        {"999999999999.99", nullptr},
        {"-999999999999.99", nullptr},
        {"0.001", "Montant invalide : « 0.001 » (au plus deux décimales)."},
        {"12.345", "Montant invalide : « 12.345 » (au plus deux décimales)."},
        {"1E-30", "Montant invalide : « 0.000000000000000000000000000001 » (au plus deux décimales)."},
        {"1E+25", "Montant hors limites : « 10000000000000000000000000 » (au plus 999 999 999 999,99 en valeur "
                  "absolue)."},
        {"1000000000000", "Montant hors limites : « 1000000000000 » (au plus 999 999 999 999,99 en valeur "
                          "absolue)."},
        {"-1000000000000.00", "Montant hors limites : « -1000000000000.00 » (au plus 999 999 999 999,99 en valeur "
                              "absolue)."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        // A null message becomes "(accepté)", so the same assertion checks both outcomes, and an
        // accepted value that starts to be refused shows its sentence in the failure.
        EXPECT_EQ(refus([&] { saisies::montant(D(c.texte), "Montant"); }), c.message ? c.message : "(accepté)");
    }
}

TEST(Saisies, NombresDeQuinzeChiffresSignificatifsAuPlus) {
    struct Cas {
        const char* texte;
        bool accepte;
    };
    // Leading zeros do not count: 0.333333333333333 has fifteen significant digits and passes, one
    // more 3 makes sixteen and fails, and 1E-30 has just one. 1E+25 also has a single significant
    // digit yet is refused, so the digit count is not the whole rule: size matters too.
    const Cas cas[] = {
        {"2.5", true},  {"0.333333333333333", true},   {"123456789012.345", true}, {"9.975", true},
        {"1E-30", true}, {"0.3333333333333333", false}, {"1234567890.1234567", false},
        {"1E+25", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        const std::string r = refus([&] { saisies::nombre(D(c.texte), "Quantité"); });
        // This table tells acceptance from refusal without pinning the wording; the sentence is
        // printed if the case fails, and its exact text is checked once after the loop.
        EXPECT_EQ(r == "(accepté)", c.accepte) << r;
    }
    EXPECT_EQ(refus([] { saisies::nombre(D("0.3333333333333333"), "Quantité"); }),
              "Quantité invalide : « 0.3333333333333333 » (au plus 15 chiffres significatifs).");
}

// A payment as typed in its field: each refusal names the field and says
// what is wrong; an amount kept reads the Quebec way.
TEST(Saisies, MontantPositifTapeDitCeQuiNeVaPas) {
    // Spaces around and inside the number are dropped and the comma is read as the decimal point,
    // so " 1 234,50 " gives 1234.50. "100,120" is accepted because its last zero is no real
    // decimal, and the text read back still carries it; "100,123" is refused. A field of spaces
    // gets the same sentence as an empty one, and the other refusals quote what was typed, comma
    // included.
    const struct {
        const char* tape;
        const char* attendu;  // the amount kept, or the sentence
    } cas[] = {
        {"200", "200"},
        {" 1 234,50 ", "1234.50"},
        {"0,01", "0.01"},
        {"100,120", "100.120"},
        {"", "Montant reçu : le champ est vide (un montant plus grand que zéro est attendu)."},
        {"   ", "Montant reçu : le champ est vide (un montant plus grand que zéro est attendu)."},
        {"12,5x", "Montant reçu : « 12,5x » n'est pas un nombre (par exemple 200,00)."},
        {"deux", "Montant reçu : « deux » n'est pas un nombre (par exemple 200,00)."},
        {"0", "Montant reçu : « 0 » est zéro (un montant plus grand que zéro est attendu)."},
        {"0,00", "Montant reçu : « 0,00 » est zéro (un montant plus grand que zéro est attendu)."},
        {"-5", "Montant reçu : « -5 » est négatif (un montant plus grand que zéro est attendu)."},
        {"100,123", "Montant reçu : « 100,123 » a plus de deux décimales (un montant se compte au cent)."},
        {"1000000000000",
         "Montant reçu hors limites : « 1000000000000 » (au plus 999 999 999 999,99 en valeur absolue)."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        std::string lu;
        const std::string r = refus([&] { lu = saisies::montant_positif(c.tape, "Montant reçu").texte(); });
        // lu is filled only when the call returns. On a refusal the sentence in r is compared
        // instead, which lets one column of the table hold either the amount kept or the message.
        EXPECT_EQ(r == "(accepté)" ? lu : r, c.attendu);
    }
    // The general reading of a typed number has its own, shorter sentence, without the example
    // given for a payment. It applies the limit of 15 significant digits and quotes the comma as
    // typed, where the check on a Decimal shows a point.
    EXPECT_EQ(refus([] { saisies::nombre_saisi("deux", "Qté"); }), "Qté : « deux » n'est pas un nombre.");
    EXPECT_EQ(refus([] { saisies::nombre_saisi("0,3333333333333333", "Qté"); }),
              "Qté invalide : « 0,3333333333333333 » (au plus 15 chiffres significatifs).");
    EXPECT_EQ(saisies::nombre_saisi("1 000,5", "Qté"), D("1000.5"));
}

// Addresses people type are kept; one that reaches no one is refused, and
// an empty field is no address to check.
TEST(Saisies, CourrielsAccepteOuRefuse) {
    // Blank text passes, and spaces around an address are tolerated, while the space inside "jean
    // @exemple.ca" below is not. Capitals, plus signs, apostrophes and subdomains are kept.
    for (const char* bonne : {"", "   ", "marie@exemple.ca", " MARIE@PAIN.CA ", "a.b+c@sous.domaine.qc.ca",
                              "o'neil@exemple.com"}) {
        EXPECT_EQ(refus([&] { saisies::courriel(bonne, "Le courriel"); }), "(accepté)") << bonne;
    }
    // The cases break the address in different places: no @ or two of them, nothing before or
    // after it, a domain without a dot, and a dot at the start, at the end or doubled in the
    // domain.
    for (const char* mauvaise : {"jean.gagnon.gmail.com", "a@b@c.ca", "@exemple.ca", "jean@", "jean@exemple",
                                 "jean@.ca", "jean@exemple.", "jean@exemple..ca", "jean @exemple.ca"}) {
        const std::string r = refus([&] { saisies::courriel(mauvaise, "Le courriel"); });
        // Just the start of the sentence is compared, up to the opening parenthesis; the reason
        // given inside it varies and is not pinned here.
        EXPECT_TRUE(r.starts_with(std::string("Le courriel : « ") + mauvaise + " » n'est pas une adresse (")) << r;
    }
}

TEST(Saisies, PrixEtQuantitesJusquAQuatreDecimales) {
    struct Cas {
        const char* texte;
        const char* message;  // nullptr when accepted
    };
    // Three limits meet here. 99999999999.9999 has eleven digits and four decimals, exactly
    // fifteen significant digits, and passes. 123456789012.3456 also has four decimals but sixteen
    // digits, so the digit limit refuses it. 1000000000000 has few significant digits and no
    // decimals, and fails on size alone.
    const Cas cas[] = {
        {"0.335", nullptr},
        {"19.995", nullptr},
        {"12.3450", nullptr},
        {"0.0001", nullptr},
        {"12.34500000", nullptr},  // trailing zeros are no decimals
        {"99999999999.9999", nullptr},
        {"-3.125", nullptr},
        {"0.00001", "Prix unitaire invalide : « 0.00001 » (au plus quatre décimales)."},
        {"19.99555", "Prix unitaire invalide : « 19.99555 » (au plus quatre décimales)."},
        {"123456789012.3456",
         "Prix unitaire invalide : « 123456789012.3456 » (au plus 15 chiffres significatifs)."},
        {"1000000000000", "Prix unitaire hors limites : « 1000000000000 » (au plus 999 999 999 999,99 en valeur "
                          "absolue)."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(refus([&] { saisies::unitaire(D(c.texte), "Prix unitaire"); }), c.message ? c.message : "(accepté)");
    }

    // Checked as typed: the sentence quotes the text, and only a number that
    // breaks the rule is refused there (no number at all is named at save).
    EXPECT_EQ(saisies::refus_unitaire("19,99555", "Prix"),
              std::optional<std::string>("Prix invalide : « 19,99555 » (au plus quatre décimales)."));
    // Seventeen decimals and eighteen significant digits break two rules at once; the sentence
    // about decimals is the one given. The text must be read as an exact decimal: a double would
    // round it to 9.975 and hide the last digit.
    EXPECT_EQ(saisies::refus_unitaire("9,97500000000000001", "Quantité"),
              std::optional<std::string>(
                  "Quantité invalide : « 9,97500000000000001 » (au plus quatre décimales)."));
    EXPECT_EQ(saisies::refus_unitaire("1 234,5678", "Prix"), std::nullopt);
    EXPECT_EQ(saisies::refus_unitaire("", "Prix"), std::nullopt);
    EXPECT_EQ(saisies::refus_unitaire("douze", "Prix"), std::nullopt);
}

// ---------------------------------------------------------------- where they enter

class EntreesMoteur : public test::EnvironnementTest {
protected:
    // The parent's setup comes first, then the database. The clock is pinned to 10 May 2026 so
    // that calls given no date, and the yearly totals, do not depend on the day the tests run.
    void SetUp() override {
        EnvironnementTest::SetUp();
        base_.emplace(nouvelle_base());
        horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
        // The issuer is written directly in SQL, with just the columns the tests need. Its tax
        // numbers are left out and start null, which the direction-control test relies on to see
        // that a refused change wrote nothing.
        conn().executer("INSERT INTO emetteur (nom_legal, regime, langue_defaut) VALUES ('Atelier', "
                        "'petit_fournisseur', 'fr')");
        client_ = conn().executer("INSERT INTO client (nom) VALUES ('Client')").dernier_id;
        // Committed here so that a rollback during a refused call cannot take the issuer and the
        // client away with it.
        conn().commit();
    }
    // The connection is closed before the parent's teardown. Left to the destructor, it would
    // still be open while the environment is being taken down.
    void TearDown() override {
        base_.reset();
        EnvironnementTest::TearDown();
    }
    // Valid between SetUp and TearDown only; outside them the optional is empty and must not be
    // dereferenced.
    bd::Connexion& conn() { return *base_; }
    // A table name cannot be bound as an SQL parameter, so it is joined to the query text. Callers
    // pass literals written in this file.
    std::int64_t compter(const char* table) {
        return conn().valeur(std::string("SELECT COUNT(*) FROM ") + table).entier();
    }
    // One refused entry: its sentence, and the table it must leave untouched.
    struct Refus {
        const char* quoi;
        // The lambdas capture the test's locals by reference, so they have to run while those
        // locals are alive; verifier calls them on the spot and keeps none.
        std::function<void()> action;
        // A bare pointer, not a copy. The string behind it must outlive the call to verifier: a
        // named local does, and so does a temporary built inside the call's own argument list,
        // which lives until the call ends.
        const char* message;
        const char* table;
    };
    // The count is taken before and after each action, so rows left by the setup or by an earlier
    // step do not matter. An unchanged count shows that no row was added or removed but says
    // nothing of a row updated in place; tests whose action would modify an existing row read the
    // column back afterwards.
    void verifier(const std::vector<Refus>& cas) {
        for (const Refus& c : cas) {
            SCOPED_TRACE(c.quoi);
            const auto avant = compter(c.table);
            EXPECT_EQ(refus(c.action), c.message);
            EXPECT_EQ(compter(c.table), avant);
        }
    }
    // Gives a committed draft with one line of 1 × 100.00, ready to be issued by finaliser or kept
    // as a draft.
    std::int64_t brouillon() {
        const auto id = factures::creer_brouillon(conn(), client_);
        factures::ajouter_ligne(conn(), id, "Travaux", D("1"), D("100.00"));
        conn().commit();
        return id;
    }
    std::int64_t client_ = 0;

private:
    // Optional so that the connection can be opened after the parent's setup and closed before its
    // teardown, rather than follow the lifetime of the test object.
    std::optional<bd::Connexion> base_;
};

// The invisible direction controls (embeddings, overrides, isolates and the
// three marks) are refused where a control character is, and in the texts
// printed on every document: the issuer's, the tax numbers and names.
TEST_F(EntreesMoteur, ControlesDeDirectionRefusesPartout) {
    const std::string rlo = "\u202E", lri = "\u2066", rlm = "\u200F", alm = "\u061C";
    const std::string sens = " contient un caractère invisible qui inverse le sens du texte (contrôle de direction) : "
                             "retirez-le.";
    const auto message = [&](const char* quoi) { return std::string(quoi) + sens; };
    // These messages are kept in named strings because the cases below store pointers obtained
    // with c_str().
    const std::string m_adresse = message("L'adresse"), m_nom = message("Le nom"), m_tps = message("Le numéro de TPS"),
                      m_tvq = message("Le numéro de TVQ"), m_note = message("La note"),
                      m_taxe = message("Le nom de la taxe");
    // With the four characters above, these take in both ends of the two Unicode ranges, U+202A to
    // U+202E and U+2066 to U+2069, plus the left-to-right, right-to-left and Arabic letter marks.
    // A check with a range cut short by one would fail here.
    for (const std::string& c : {rlo, lri, rlm, alm, std::string("\u202A"), std::string("\u2069"), std::string("\u200E")}) {
        EXPECT_EQ(refus([&] { saisies::texte("12 rue A" + c, "L'adresse", saisies::LONGUEUR_TEXTE); }), m_adresse);
    }
    clients::Fiche f;
    f.nom_famille = "Roy" + rlo;
    // Apart from the mark at the end of the TPS number the registration is filled in normally, so
    // the refusal can be put down to that mark.
    taxes::ChangementRegime inscription;
    inscription.regime = "inscrit";
    inscription.date_effet = "2026-05-01";
    inscription.no_tps = "123456789 RT0001" + rlo;
    inscription.no_tvq = "1234567890 TQ0001";
    verifier({
        {"entreprise, adresse", [&] {
             // The control sits at the end of the second line of the address, so checking the
             // first line alone would miss it.
             premier_demarrage::enregistrer_entreprise(
                 conn(), {{"nom_legal", "Atelier"}, {"nom_commercial", "Atelier"}, {"adresse", "12 rue A\nLaval" + rlo}});
         },
         m_adresse.c_str(), "emetteur"},
        {"client", [&] { clients::enregistrer(conn(), f); }, m_nom.c_str(), "client"},
        {"régime", [&] { taxes::changer_regime(conn(), inscription); }, m_tps.c_str(), "regime_historique"},
        {"numéros", [&] { taxes::enregistrer_numeros_taxes(conn(), "123", "456" + lri, std::nullopt); },
         m_tvq.c_str(), "regime_historique"},
        {"taxe", [&] { taxes::creer_taxe(conn(), "TX", "Taxe" + rlm, 3); }, m_taxe.c_str(), "taxe"},
        {"note à savoir", [&] { notes_client::ecrire_a_savoir(conn(), client_, "Quai" + alm); }, m_note.c_str(),
         "note_client"},
        {"note du journal", [&] { notes_client::ajouter(conn(), client_, "Rappeler" + rlo); }, m_note.c_str(),
         "note_client"},
    });
    // The issuer and client rows already exist, and a partial write would change them without
    // changing a row count. Reading the columns shows they are still null.
    EXPECT_TRUE(conn().valeur("SELECT no_tps FROM emetteur").est_nul());
    EXPECT_TRUE(conn().valeur("SELECT a_savoir FROM client WHERE id=?", {client_}).est_nul());
    // Letters of right-to-left scripts stay welcome: only the invisible controls are refused.
    EXPECT_NO_THROW(saisies::texte(std::string("Café مرحبا שלום"), "Le nom", saisies::LONGUEUR_NOM));
}

// Characters without width and non-characters are refused the same way, in
// the same texts; the joiners of emoji sequences and a letter of any script
// are kept.
TEST_F(EntreesMoteur, SansLargeurEtNonCaracteresRefuses) {
    const std::string invisible = " contient un caractère invisible (espace sans largeur ou non-caractère) : retirez-le.";
    // The list mixes characters of zero width (U+200B, U+2060, U+FEFF) with code points Unicode
    // reserves as non-characters, including U+1FFFE, which lies beyond the first plane and takes
    // four bytes in UTF-8.
    for (const char* c : {"\u200B", "\uFEFF", "\uFFFE", "\uFFFF", "\u2060", "\uFDD0", "\U0001FFFE"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(refus([&] { saisies::texte(std::string("Gag") + c + "non", "Le nom", saisies::LONGUEUR_NOM); }),
                  "Le nom" + invisible);
        // Cleaning removes the same characters that the check refuses, leaving the letters on both
        // sides joined: the result is "Gagnon", with no space put in.
        EXPECT_EQ(saisies::sans_invisibles(std::string("Gag") + c + "non"), "Gagnon");
    }
    clients::Fiche f;
    f.nom_famille = "Roy\u200B";
    verifier({
        {"client", [&] { clients::enregistrer(conn(), f); }, ("Le nom" + invisible).c_str(), "client"},
        {"taxe", [&] { taxes::creer_taxe(conn(), "TX", "Taxe\uFEFF", 3); }, ("Le nom de la taxe" + invisible).c_str(),
         "taxe"},
    });
    // U+200D has no width either, but it binds the two faces into one emoji sequence; refusing it
    // would reject ordinary emoji.
    EXPECT_NO_THROW(saisies::texte(std::string("Famille \U0001F468\u200D\U0001F469 Café"), "Le nom", saisies::LONGUEUR_NOM));
}

// A client's notes are bounded like every other text of several lines.
TEST_F(EntreesMoteur, NotesDuClientBornees) {
    const std::string enorme(1'000'000, 'x');
    // Written before the refused calls so that the two modification cases have a real note to aim
    // at, whose text and modification date can then be checked.
    const auto note = notes_client::ajouter(conn(), client_, "Rappeler lundi");
    verifier({
        {"à savoir", [&] { notes_client::ecrire_a_savoir(conn(), client_, enorme); },
         "La note : 5 000 caractères au plus.", "note_client"},
        {"ajout", [&] { notes_client::ajouter(conn(), client_, enorme); }, "La note : 5 000 caractères au plus.",
         "note_client"},
        {"modification", [&] { notes_client::modifier(conn(), note, std::string(5001, 'y')); },
         "La note : 5 000 caractères au plus.", "note_client"},
        {"contrôle", [&] { notes_client::modifier(conn(), note, "Rappeler\x1b[2J"); },
         "La note contient un caractère invisible (caractère de contrôle) : retirez-le.", "note_client"},
    });
    // Row counts cannot show an edit in place, so the fields are read back: the client has no
    // standing note, the journal note keeps its first text, and a refused edit does not mark it as
    // modified.
    EXPECT_TRUE(conn().valeur("SELECT a_savoir FROM client WHERE id=?", {client_}).est_nul());
    EXPECT_EQ(conn().valeur("SELECT texte FROM note_client WHERE id=?", {note}).texte(), "Rappeler lundi");
    EXPECT_TRUE(conn().valeur("SELECT modifie_le FROM note_client WHERE id=?", {note}).est_nul());
    // At the bound, with its line breaks, a note is kept whole.
    const std::string limite = std::string(4990, 'n') + "\nfin\tici";
    notes_client::ecrire_a_savoir(conn(), client_, "  " + limite + "  ");
    EXPECT_EQ(notes_client::a_savoir(conn(), client_), limite);
}

TEST_F(EntreesMoteur, DatesRefuseesPartout) {
    // Two invoices are needed: one stays a draft for the refused issue date, the other is issued
    // so that the payment case fails on its date and not on the invoice's state. The tax exists so
    // that the rate cases have a code to attach to.
    const auto facture = brouillon();
    const auto emise = brouillon();
    factures::finaliser(conn(), emise, std::string("2026-05-01"));
    taxes::creer_taxe(conn(), "TPS", "TPS", 1);
    conn().commit();

    // The sentences name the field at fault, and where a call takes two dates, as for a closing or
    // a rate, each end is broken in turn while the other stays valid. "2026-02-30" and
    // "2025-12-32" have the right shape but are no days of the calendar.
    verifier({
        {"émission", [&] { factures::finaliser(conn(), facture, std::string("2024-6-15")); },
         "Date d'émission invalide : « 2024-6-15 » (AAAA-MM-JJ attendu).", "facture_taxe"},
        {"paiement", [&] { factures::marquer_payee(conn(), emise, std::string("2026-5-2")); },
         "Date de paiement invalide : « 2026-5-2 » (AAAA-MM-JJ attendu).", "paiement"},
        {"dépense", [&] { depenses::creer_depense(conn(), std::string("2026-02-30"), D("10")); },
         "Date de la dépense invalide : « 2026-02-30 » (AAAA-MM-JJ attendu).", "depense"},
        {"fermeture", [&] { fermeture::fermer(conn(), "2025-1-1", "2025-12-31"); },
         "Début de la période invalide : « 2025-1-1 » (AAAA-MM-JJ attendu).", "exercice"},
        {"fin de fermeture", [&] { fermeture::fermer(conn(), "2025-01-01", "2025-12-32"); },
         "Fin de la période invalide : « 2025-12-32 » (AAAA-MM-JJ attendu).", "exercice"},
        {"début de taux", [&] { taxes::saisir_taux(conn(), "TPS", D("5"), "sous_total", "2025-1-1"); },
         "Date de début invalide : « 2025-1-1 » (AAAA-MM-JJ attendu).", "taux_taxe"},
        {"fin de taux",
         [&] { taxes::saisir_taux(conn(), "TPS", D("5"), "sous_total", "2025-01-01", std::string("2025-6-30")); },
         "Date de fin invalide : « 2025-6-30 » (AAAA-MM-JJ attendu).", "taux_taxe"},
    });
    // Issuing changes a row that already exists, so the status is read to show that the invoice is
    // still a draft.
    EXPECT_EQ(conn().valeur("SELECT statut FROM facture WHERE id=?", {facture}).texte(), "brouillon");
}

TEST_F(EntreesMoteur, FermetureAuFormatCourtNeLaissePlusLAnneeOuverte) {
    // Closing with "2025-1-1" used to compare as text and leave January to
    // September open; it is now refused and the ISO closing covers them.
    EXPECT_NE(refus([&] { fermeture::fermer(conn(), "2025-1-1", "2025-12-31"); }), "(accepté)");
    fermeture::fermer(conn(), "2025-01-01", "2025-12-31");
    // The first and last days are covered, so both ends are inclusive. The two dates between them
    // are those a text comparison with "2025-1-1" got wrong: at the sixth character "0" sorts
    // before "1", which put 2025-03-05 and 2025-09-30 before the start of the period.
    for (const char* jour : {"2025-01-01", "2025-03-05", "2025-09-30", "2025-12-31"}) {
        EXPECT_TRUE(fermeture::est_fermee(conn(), jour)) << jour;
    }
}

TEST_F(EntreesMoteur, TauxDontLaFinNeSuitPasLeDebut) {
    taxes::creer_taxe(conn(), "TPS", "TPS", 1);
    struct Cas {
        const char* fin;
        const char* message;
    };
    // An end equal to the start is refused like an earlier one: the end must be strictly later.
    // Both dates are well formed, so it is their order that is being judged.
    const Cas cas[] = {
        {"2025-01-01", "La date de fin (2025-01-01) doit venir après la date de début (2025-01-01)."},
        {"2024-12-31", "La date de fin (2024-12-31) doit venir après la date de début (2025-01-01)."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fin);
        EXPECT_EQ(refus([&] {
                      taxes::saisir_taux(conn(), "TPS", D("5"), "sous_total", "2025-01-01", std::string(c.fin));
                  }),
                  c.message);
        EXPECT_EQ(compter("taux_taxe"), 0);
    }
    // One day after the start is the closest end that is accepted, and it is the first row to
    // reach the table.
    taxes::saisir_taux(conn(), "TPS", D("5"), "sous_total", "2025-01-01", std::string("2025-01-02"));
    EXPECT_EQ(compter("taux_taxe"), 1);
}

TEST_F(EntreesMoteur, MontantsRefusesPartout) {
    // An issued invoice receives the payments, an empty draft the lines, and a valid expense of
    // 50.00 the breakdown, so that the amounts under test are what gets refused.
    const auto emise = brouillon();
    factures::finaliser(conn(), emise, std::string("2026-05-01"));
    const auto draft = factures::creer_brouillon(conn(), client_);
    const auto depense = depenses::creer_depense(conn(), std::string("2026-05-01"), D("50.00"));
    conn().commit();

    // 1234567890.1234567 breaks both the decimal and the digit limits and is refused for its
    // decimals; 123456789012.3456 has four decimals and reaches the digit limit. For the line
    // amount both factors are acceptable alone, but 100000 × 99999999.99 makes 9999999999000.00,
    // over the bound, so the product is checked as well. In the breakdown the first part, 25, is
    // valid, yet no row may remain once the second is refused.
    verifier({
        {"paiement", [&] { factures::marquer_payee(conn(), emise, std::nullopt, std::nullopt, D("0.001")); },
         "Montant du paiement invalide : « 0.001 » (au plus deux décimales).", "paiement"},
        {"paiement énorme", [&] { factures::marquer_payee(conn(), emise, std::nullopt, std::nullopt, D("1E+25")); },
         "Montant du paiement hors limites : « 10000000000000000000000000 » (au plus 999 999 999 999,99 en valeur "
         "absolue).",
         "paiement"},
        {"prix", [&] { factures::ajouter_ligne(conn(), draft, "x", D("1"), D("0.00001")); },
         "Prix unitaire invalide : « 0.00001 » (au plus quatre décimales).", "ligne_facture"},
        {"quantité", [&] { factures::ajouter_ligne(conn(), draft, "x", D("1234567890.1234567"), D("1")); },
         "Quantité invalide : « 1234567890.1234567 » (au plus quatre décimales).", "ligne_facture"},
        {"quantité longue", [&] { factures::ajouter_ligne(conn(), draft, "x", D("123456789012.3456"), D("1")); },
         "Quantité invalide : « 123456789012.3456 » (au plus 15 chiffres significatifs).", "ligne_facture"},
        {"montant de ligne", [&] { factures::ajouter_ligne(conn(), draft, "x", D("100000"), D("99999999.99")); },
         "Montant de la ligne hors limites : « 9999999999000.00 » (au plus 999 999 999 999,99 en valeur absolue).",
         "ligne_facture"},
        {"dépense", [&] { depenses::creer_depense(conn(), std::string("2026-05-01"), D("10.005")); },
         "Montant de la dépense invalide : « 10.005 » (au plus deux décimales).", "depense"},
        {"TPS payée",
         [&] { depenses::creer_depense(conn(), std::string("2026-05-01"), D("10"), {.tps_payee = D("1E+25")}); },
         "TPS payée hors limites : « 10000000000000000000000000 » (au plus 999 999 999 999,99 en valeur absolue).",
         "depense"},
        {"ventilation", [&] { depenses::ventiler(conn(), depense, {{.montant = D("25")}, {.montant = D("1E-30")}}); },
         "Montant de la ligne invalide : « 0.000000000000000000000000000001 » (au plus deux décimales).",
         "depense_ligne"},
    });
}

// ---------------------------------------------------------------- what is stored reads back

TEST_F(EntreesMoteur, ValeursExtremesStockeesSeRelisent) {
    // Written by hand as an older version or another tool could have: the
    // database keeps them as binary reals ("1.0e-30").
    struct Cas {
        const char* stocke;
        const char* lu;
    };
    // Tiny values are rounded to 30 decimals on reading: 6e-31 goes up to 1E-30, 4e-31 goes down
    // to 0, and -2.5e-40 becomes 0 without its sign. 1e+40 is far beyond what can be entered today
    // and still comes back whole.
    const Cas cas[] = {
        {"1e-30", "1E-30"}, {"6e-31", "1E-30"}, {"4e-31", "0"}, {"-2.5e-40", "0"}, {"1e+40", "1E+40"},
        {"12.5", "12.5"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.stocke);
        // Emptied on each turn so that the row read back, and the totals computed from it, are
        // those of the current case.
        conn().executer("DELETE FROM depense");
        // Plain SQL goes round the input checks on purpose; creer_depense would refuse several of
        // these amounts before they were stored.
        conn().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-05-01', ?)",
                        {std::string(c.stocke)});
        const auto l = conn().premiere("SELECT montant_total FROM depense");
        // Stops the test here if no row came back, before the optional is dereferenced.
        ASSERT_TRUE(l);
        EXPECT_EQ((*l)[0].decimal().texte(), c.lu);
        // The dashboard, which adds every expense of the year, reads it too.
        EXPECT_NO_THROW(factures::tableau_bord(conn()));
        EXPECT_NO_THROW(depenses::totaux_par_categorie(conn(), "2026-01-01", "2026-12-31"));
    }
}

TEST(DecimalStocke, LectureToleranteSeulementHorsDesBornes) {
    struct Cas {
        const char* texte;
        std::optional<std::string> lu;
    };
    // An empty optional means the text cannot be read. Rounding ignores the sign, so -6e-31 gives
    // -1E-30, and 12.50 keeps its last zero. Tolerance stops at real numbers: "1e" and "1e+x" have
    // a broken exponent, and 1e-999999 is refused rather than taken for zero.
    const std::vector<Cas> cas = {
        {"12.50", "12.50"},    {"1.0e-30", "1E-30"}, {"1.0e-31", "0"},      {"-6e-31", "-1E-30"},
        {"1.0e+40", "1E+40"},  {"1E+31", "1E+31"},   {"abc", std::nullopt}, {"1e", std::nullopt},
        {"1e+x", std::nullopt}, {"", std::nullopt},   {"1e-999999", std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        const auto d = Decimal::lire_stocke(c.texte);
        // Asserted before the texts are compared: once both sides agree on having a value,
        // dereferencing c.lu is valid whenever d holds one.
        ASSERT_EQ(d.has_value(), c.lu.has_value());
        if (d) {
            EXPECT_EQ(d->texte(), *c.lu);
        }
    }
    // What enters is still held to the strict reading.
    EXPECT_FALSE(Decimal::lire("1.0e-31"));
}

// Names and one-line fields are bounded where they enter, with a sentence;
// none takes a control character other than tab and line ends. Nothing is
// written when one is refused.
TEST_F(EntreesMoteur, TextesBornesEtSansCaractereDeControle) {
    const std::string nom_geant(1000000, 'x');
    // Exactly at the limit, to go with the huge name that is far past it; this one must be stored
    // whole.
    const std::string nom_limite(saisies::LONGUEUR_NOM, 'x');
    // These small builders fill in the rest of the record with ordinary values, so that the field
    // passed in is the one that can cause a refusal.
    const auto client = [](const std::string& nom, const std::string& telephone = {}) {
        clients::Fiche f;
        f.nom_famille = nom;
        f.telephone = telephone;
        return f;
    };
    const auto article = [](const std::string& libelle) {
        catalogue::Article a;
        a.code = "A1";
        a.libelle_court = libelle;
        return a;
    };
    const auto fournisseur = [](const std::string& nom, std::optional<std::string> ville = {}) {
        fournisseurs::Fournisseur f;
        f.nom = nom;
        f.ville = std::move(ville);
        return f;
    };
    // Called inside the action, after the row count was taken. It does add an invoice, but the
    // table watched for that case is ligne_facture, which has to stay as it was.
    const auto brouillon_vide = [this] { return factures::creer_brouillon(conn(), client_); };
    // Control characters are tried in several forms: escape (\x1b), delete (\x7f), a nul, and
    // U+0085, which UTF-8 writes as the two bytes C2 85 and which a search for bytes below 0x20
    // would miss.
    verifier({
        {"client géant", [&] { clients::enregistrer(conn(), client(nom_geant)); }, "Le nom : 200 caractères au plus.",
         "client"},
        {"client, contrôle", [&] { clients::enregistrer(conn(), client("Roy\x1b[2J")); },
         "Le nom contient un caractère invisible (caractère de contrôle) : retirez-le.", "client"},
        {"client, C1", [&] { clients::enregistrer(conn(), client("Roy", "450\xc2\x85 555")); },
         "Le téléphone contient un caractère invisible (caractère de contrôle) : retirez-le.", "client"},
        {"article géant", [&] { catalogue::enregistrer_article(conn(), std::nullopt, article(nom_geant)); },
         "Le libellé : 200 caractères au plus.", "article"},
        {"fournisseur géant", [&] { fournisseurs::enregistrer_fournisseur(conn(), std::nullopt, fournisseur(nom_geant)); },
         "Le nom : 200 caractères au plus.", "fournisseur"},
        {"fournisseur, nul", [&] {
             // The length 6 is given because the text holds a nul: built from the bare literal,
             // the string would stop at "Lav" and the case would test nothing.
             fournisseurs::enregistrer_fournisseur(conn(), std::nullopt, fournisseur("Bois", std::string("Lav\0al", 6)));
         },
         "La ville contient un caractère invisible (caractère de contrôle) : retirez-le.", "fournisseur"},
        {"ligne géante", [&] { factures::ajouter_ligne(conn(), brouillon_vide(), nom_geant, D("1"), D("1")); },
         "La description de la ligne : 5 000 caractères au plus.", "ligne_facture"},
        {"dépense, fournisseur géant", [&] {
             depenses::Details d;
             d.fournisseur_texte = nom_geant;
             depenses::creer_depense(conn(), std::string("2026-05-01"), D("10.00"), d);
         },
         "Le fournisseur : 200 caractères au plus.", "depense"},
        {"liste, nom géant", [&] { listes::ajouter(conn(), "mode_livraison", nom_geant); },
         "Le nom : 200 caractères au plus.", "mode_livraison"},
        {"entreprise, contrôle", [&] {
             premier_demarrage::enregistrer_entreprise(
                 conn(), {{"nom_legal", "Atelier"}, {"nom_commercial", "Atelier"}, {"telephone", "450\x7f"}});
         },
         "Le téléphone contient un caractère invisible (caractère de contrôle) : retirez-le.", "emetteur"},
    });
    // At the bound, with tabs and line ends in a text of several lines, it is kept.
    clients::Fiche f = client(nom_limite);
    // Tab, line feed and carriage return are the control characters a text of several lines may
    // hold; this address uses all three and is accepted.
    f.adresse = "12, rue Principale\n\tBureau 3\r\nLaval";
    const auto id = clients::enregistrer(conn(), f);
    EXPECT_EQ(conn().valeur("SELECT nom_famille FROM client WHERE id=?", {id}).texte(), nom_limite);
    // The limit counts characters, not bytes: 200 letters and one "é" make 201 characters but 202
    // bytes, and the text passes with a limit of 201.
    EXPECT_NO_THROW(saisies::texte(std::string(saisies::LONGUEUR_NOM, 'e') + "\xc3\xa9", "Nom", saisies::LONGUEUR_NOM + 1));

    // A document of more lines than any real one is refused at the line past the bound.
    const auto doc = brouillon_vide();
    // A thousand lines go in without a refusal, since an exception here would fail the test; the
    // next one is turned away, which places the bound at exactly 1000.
    for (int i = 0; i < 1000; ++i) factures::ajouter_ligne(conn(), doc, "Ligne", D("1"), D("1"));
    EXPECT_EQ(refus([&] { factures::ajouter_ligne(conn(), doc, "Une de trop", D("1"), D("1")); }),
              "Un document compte au plus 1 000 lignes.");
}
