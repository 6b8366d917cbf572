#pragma once
// A JSON text the program wrote turned into one it did not, at random:
// nesting around the reader's limit and far past it, a member of any depth
// given another type, a string as long as the file's bound allows, bytes
// that are no UTF-8, a member written twice, the text cut or a few bytes
// changed.

#include "moteur/commun/json.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test {

using moteur::FormeJson;
using moteur::Json;
using moteur::json_lire;
using moteur::json_texte;
using moteur::PROFONDEUR_MAX_JSON;

// Values of every type, at the edges the readers meet.
inline const Json AUTRES[] = {nullptr, true, false, 0, -1, 7, 1.5, -0.0, 1e300, 18446744073709551615ULL,
                       -9223372036854775807LL - 1, "", "x", "2026-02-30", "Érable", Json::array(),
                       Json::array({1, "a"}), Json::object(), Json{{"a", 1}}};

// The family of a value's type: the three kinds of number are one.
inline int famille(const Json& v) {
    switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return 1;
    default: return static_cast<int>(v.type()) + 10;
    }
}

// Mutates a text the program wrote into one it did not. Raw texts stand in
// the tree as marker strings until it is written out.
class Mutateur {
public:
    Mutateur(std::mt19937_64& alea, FormeJson forme, std::size_t borne) : alea_(alea), forme_(forme), borne_(borne) {}

    std::string muter(const std::string& original) {
        Json j = json_lire(original);
        remplacements_.clear();
        for (int i = 1 + static_cast<int>(alea_() % 2); i > 0; --i) muter_arbre(j);
        std::string texte = json_texte(j, forme_);
        for (const auto& [jeton, brut] : remplacements_) {
            const std::size_t ou = texte.find(jeton);
            if (ou != std::string::npos) texte.replace(ou, jeton.size(), brut);
        }
        switch (alea_() % 6) {
        case 0: texte = texte.substr(0, alea_() % (texte.size() + 1)); break;
        case 1:
            for (int k = 1 + static_cast<int>(alea_() % 3); k > 0 && !texte.empty(); --k) {
                texte[alea_() % texte.size()] = static_cast<char>(alea_() % 256);
            }
            break;
        default: break;
        }
        return texte;
    }

private:
    static std::string ecrit(const std::string& s) { return json_texte(Json(s)); }

    // A marker string, unique, and the text it becomes written out.
    std::string marque() { return "\x01" "brut" + std::to_string(remplacements_.size()) + "\x01"; }

    // A raw text in place of the value at `p`.
    void brut(Json& j, const Json::json_pointer& p, std::string texte) {
        const std::string m = marque();
        j[p] = m;
        remplacements_.emplace_back(ecrit(m), std::move(texte));
    }

    Json autre_que(const Json& v) {
        Json r = AUTRES[alea_() % std::size(AUTRES)];
        while (famille(r) == famille(v)) r = AUTRES[alea_() % std::size(AUTRES)];
        return r;
    }

    static std::vector<Json::json_pointer> chemins(const Json& j) {
        std::vector<Json::json_pointer> r;
        std::vector<std::pair<Json::json_pointer, const Json*>> a_voir{{Json::json_pointer(), &j}};
        while (!a_voir.empty()) {
            const auto [p, v] = a_voir.back();
            a_voir.pop_back();
            if (v->is_object()) {
                for (auto it = v->begin(); it != v->end(); ++it) {
                    r.push_back(p / it.key());
                    a_voir.emplace_back(p / it.key(), &it.value());
                }
            } else if (v->is_array()) {
                for (std::size_t i = 0; i < v->size(); ++i) {
                    r.push_back(p / i);
                    a_voir.emplace_back(p / i, &(*v)[i]);
                }
            }
        }
        return r;
    }

    // Arrays and objects mixed, `n` levels.
    std::string imbrication(std::size_t n) {
        std::string ouvre;
        std::string ferme;
        for (std::size_t i = 0; i < n; ++i) {
            const bool objet = alea_() % 3 == 0;
            ouvre += objet ? "{\"a\": " : "[";
            ferme += objet ? '}' : ']';
        }
        std::reverse(ferme.begin(), ferme.end());
        return ouvre + "1" + ferme;
    }

    // A depth for the whole text around the reader's limit, or far past it,
    // within the file's bound.
    std::size_t profondeur_visee() {
        const std::size_t l = PROFONDEUR_MAX_JSON;
        const std::size_t choix[] = {l - 1, l, l, l + 1, l + 1, l + 2, 2 * l, 1000, 20000};
        return std::min(choix[alea_() % std::size(choix)], borne_ / 8);
    }

    // A string as long as the file's bound allows, of one repeated piece.
    std::string chaine_enorme(std::size_t deja) {
        const std::size_t place = borne_ > deja + 64 ? borne_ - deja - 64 : 2;
        const std::size_t n = 2 + alea_() % place;
        static const char* const MOTIFS[] = {"x", "é", "\\n", "\\u00e9", "\\\"", " ", "\\ud83d\\ude00", "\\\\"};
        const std::string motif = MOTIFS[alea_() % std::size(MOTIFS)];
        std::string s = "\"";
        while (s.size() + motif.size() + 1 < n) s += motif;
        return s + "\"";
    }

    std::string pas_utf8() {
        static const char* const OCTETS[] = {"\xC3", "\xFF", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"};
        return std::string("\"ab") + OCTETS[alea_() % std::size(OCTETS)] + "cd\"";
    }

    void muter_arbre(Json& j) {
        const std::vector<Json::json_pointer> tous = chemins(j);
        if (tous.empty()) return;
        const Json::json_pointer p = tous[alea_() % tous.size()];
        // The containers around the value at `p`: the root and each level down.
        std::size_t autour = 0;
        for (Json::json_pointer q = p; !q.empty(); q = q.parent_pointer()) ++autour;
        switch (alea_() % 5) {
        case 0: {
            const std::size_t visee = profondeur_visee();
            brut(j, p, visee > autour ? imbrication(visee - autour) : std::string("0"));
            break;
        }
        case 1: j[p] = autre_que(j[p]); break;
        case 2: brut(j, p, chaine_enorme(json_texte(j).size())); break;
        case 3: brut(j, p, pas_utf8()); break;
        default: {
            // A member written twice, the second time of another type.
            const Json::json_pointer parent = p.parent_pointer();
            if (!j[parent].is_object()) {
                j[p] = autre_que(j[p]);
                break;
            }
            const std::string cle = "\x02" "double" + std::to_string(remplacements_.size()) + "\x02";
            const std::string m = marque();
            j[parent][cle] = m;
            remplacements_.emplace_back(ecrit(cle) + ": " + ecrit(m), ecrit(p.back()) + ": " + json_texte(autre_que(j[p])));
            break;
        }
        }
    }

    std::mt19937_64& alea_;
    FormeJson forme_;
    std::size_t borne_;
    // Marker texts and the raw texts that replace them.
    std::vector<std::pair<std::string, std::string>> remplacements_;
};

}  // namespace test
