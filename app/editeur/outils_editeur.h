#pragma once
// Small helpers shared by the editor's files.

#include <QString>

#include <optional>
#include <string>

namespace app::editeur {

inline QString depuis(const std::string& s) { return QString::fromStdString(s); }
inline QString depuis(const std::optional<std::string>& s) { return QString::fromStdString(s.value_or(std::string())); }

// A typed text trimmed; absent when nothing is left.
inline std::optional<std::string> rogne_ou_rien(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t.toStdString();
}

// Best-effort reads (a list, a default note): a failure leaves things as they were.
template <class F>
void sans_bruit(F&& travail) noexcept {
    try {
        std::forward<F>(travail)();
    } catch (...) {
    }
}

}  // namespace app::editeur
