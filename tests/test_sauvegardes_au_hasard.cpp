// The backups among the user's own files, at random: two companies of the
// same name share two backup places (and a third they move to), beside and
// inside which the user keeps files, links and names that look like the
// program's; random sequences of backups (the clock now and then years
// ahead, back in 2000, a day behind, or right again), test restores, moves,
// year-end packages and exports, some stopped at a kill point, mixed with
// hand edits of the records of the copies and of the companies' marks, and
// with the user's own files planted under the names of copies: a listed
// copy's name and size with other bytes (at random, or its own but for its
// first byte, its last or one past its first kilobytes; written over it,
// moved in its place, its date put back; before a run, or while its thinning
// removes another copy), the very name a backup or a move is about to
// write. After each step: every file of the user's is byte for byte
// where it was (one that reads as a copy of the company's is its copy once
// a hand edit made its record lose the name, not before); no run of one company changed a file the other wrote; each
// company's copies, their order and their days on the copies' calendar are
// those a model of the rules written here (tests/sauvegardes/modele.h)
// gives; a backup removed exactly the copies the thinning rule removes (none
// when the clock was far from the copies' history, and then it said so); a
// test restore tried the newest copy written, or said in words why not.
// Fixed seeds: a failure replays the same sequence. ZELO_SAUVEGARDES_GRAINES
// runs others ("N": seeds 1 to N, "A-B": seeds A to B).

#include "tests/sauvegardes/oracle.h"
#include "tests/support/graines.h"

namespace oracle_sauvegardes {
namespace {

TEST_P(AuHasard, RienDAutreQueSesCopies) {
    for (int n = 0; n < ETAPES && !HasFailure(); ++n) une_etape(n);
    // One whole run of each company's backup after it all: its folders are
    // free of the record's own leftovers.
    for (int qui = 0; qui < 2 && !HasFailure(); ++qui) fin(qui);
    if (HasFailure()) {
        std::string texte;
        for (const std::string& h : historique_) texte += "\n  " + h;
        FAIL() << "graine " << GetParam() << ", étapes :" << texte;
    }
    RecordProperty("arrets", arretes_);
}

// The suite's few seeds, or those ZELO_SAUVEGARDES_GRAINES names. These
// seven together found each fault planted in the backups' code that a run of
// seeds 1 to 200 found, the thinning's removal trusting a copy's size twice.
std::vector<unsigned> graines() {
    return test::graines_demandees("ZELO_SAUVEGARDES_GRAINES", {7u, 12u, 19u, 27u, 28u, 40u, 43u});
}

INSTANTIATE_TEST_SUITE_P(Graines, AuHasard, ::testing::ValuesIn(graines()));

// The model itself, on the rule's worked example: 21 copies on 20 August
// 2026, five removed.
TEST(ModeleRetention, ExempleDeLaRegle) {
    namespace ms = modele_sauvegardes;
    std::vector<std::pair<std::string, int>> copies;
    const auto copie = [&](const std::string& date, const std::string& heure = "170000") {
        copies.emplace_back("donnees_" + date + "_" + heure + ".db", *ms::jour_de(date));
    };
    for (int j = 9; j <= 20; ++j) copie("2026-08-" + std::string(j < 10 ? "0" : "") + std::to_string(j));
    copie("2026-08-20", "090000");
    for (const char* d : {"2026-07-03", "2026-07-01", "2026-06-20", "2026-06-05", "2026-05-30", "2026-05-02", "2025-08-25",
                          "2025-07-15"}) {
        copie(d);
    }
    EXPECT_EQ(ms::retirees(copies, {}, *ms::jour_de("2026-08-20")),
              (std::set<std::string>{"donnees_2025-07-15_170000.db", "donnees_2026-05-02_170000.db",
                                     "donnees_2026-07-01_170000.db", "donnees_2026-08-10_170000.db",
                                     "donnees_2026-08-11_170000.db"}));
    // Thirty copies every ten days, then a clock ten years ahead: doubtful,
    // of the newest copy's day; the clock right again goes on from there.
    std::vector<ms::Point> points;
    for (int i = 0; i < 30; ++i) points.push_back({*ms::jour_de("2025-06-01") + 10 * i, {*ms::jour_de("2025-06-01") + 10 * i, false}});
    const int derniere = points.back().nom;
    const ms::Datation folle = ms::juger(points, *ms::jour_de("2036-03-14"));
    EXPECT_EQ(folle, (ms::Datation{derniere, true}));
    points.push_back({*ms::jour_de("2036-03-14"), folle});
    EXPECT_EQ(ms::juger(points, derniere + 10), (ms::Datation{derniere + 10, false}));
    EXPECT_EQ(ms::juger(points, derniere - 1).douteuse, false);
    EXPECT_EQ(ms::juger({points.begin(), points.end() - 1}, derniere + ms::ECART_CRU).douteuse, false);
    EXPECT_EQ(ms::juger({points.begin(), points.end() - 1}, derniere + ms::ECART_CRU + 1).douteuse, true);
    EXPECT_EQ(ms::juger({points.begin(), points.end() - 1}, derniere - 2).douteuse, true);
}

}  // namespace
}  // namespace oracle_sauvegardes
