#pragma once
// A box that asks a question answers by the keyboard as every window does:
// each of its buttons, and its box to tick, has an access letter, and no
// two share one. A box of one button is answered by Return or Escape. The
// box is read as the program builds it (app::garnir_boite), as the user
// would see it.

#include "app/commun/demandes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <map>

namespace test {

// What breaks the rule in `boite`, one line each.
inline QStringList lettres_fautives(const QMessageBox& boite) {
    QList<QAbstractButton*> boutons = boite.buttons();
    if (QCheckBox* coche = boite.checkBox()) boutons << coche;
    QStringList fautes;
    if (boutons.size() < 2) return fautes;
    std::map<QString, QString> prises;  // letter → the button that has it
    for (const QAbstractButton* b : boutons) {
        const QString lettre = QKeySequence::mnemonic(b->text()).toString();
        if (lettre.isEmpty()) {
            fautes << QStringLiteral("« %1 » : « %2 » n'a pas de lettre d'accès").arg(boite.windowTitle(), b->text());
        } else if (const auto it = prises.find(lettre); it != prises.end()) {
            fautes << QStringLiteral("« %1 » : « %2 » et « %3 » ont la même lettre (%4)")
                          .arg(boite.windowTitle(), it->second, b->text(), lettre);
        } else {
            prises.emplace(lettre, b->text());
        }
    }
    return fautes;
}

// The same for the box the program shows for `b`. Boxes of the same buttons
// are read once.
inline QStringList lettres_fautives(const app::Boite& b) {
    static std::map<QString, QStringList> lues;
    QStringList cle{b.titre};
    for (const app::BoutonBoite& bouton : b.boutons) cle << bouton.texte << QString::number(bouton.standard);
    const QString signature = cle.join(QChar(0x1f));
    if (const auto it = lues.find(signature); it != lues.end()) return it->second;
    QMessageBox boite;
    app::garnir_boite(boite, b);
    return lues[signature] = lettres_fautives(boite);
}

}  // namespace test
