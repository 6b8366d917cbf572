#include "lettres_acces.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QMessageBox>
#include <QSet>

#include <vector>

namespace app {

namespace {

// A letter a keyboard gives with Alt as it is: a plain one or a digit
// (Alt+é is no key of its own on most keyboards).
bool lettre_simple(QChar c) { return c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z'); }

// The positions of `texte` that could take the mark, the start of each word
// first, then the others, in reading order. "&&" is a written "&".
std::vector<qsizetype> places(const QString& texte) {
    std::vector<qsizetype> debuts, autres;
    bool dans_un_mot = false;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (texte[i] == QLatin1Char('&')) {
            ++i;  // the "&" written, or the letter a lone one marks
            dans_un_mot = false;
            continue;
        }
        if (lettre_simple(texte[i])) (dans_un_mot ? autres : debuts).push_back(i);
        dans_un_mot = texte[i].isLetterOrNumber();
    }
    debuts.insert(debuts.end(), autres.begin(), autres.end());
    return debuts;
}

QString lettre_de(const QString& texte) { return QKeySequence::mnemonic(texte).toString(); }

}  // namespace

void donner_des_lettres(QMessageBox& boite) {
    std::vector<QAbstractButton*> boutons;
    for (QAbstractButton* b : boite.buttons()) boutons.push_back(b);
    if (QCheckBox* coche = boite.checkBox()) boutons.push_back(coche);
    QSet<QString> prises;
    for (const QAbstractButton* b : boutons) {
        if (const QString l = lettre_de(b->text()); !l.isEmpty()) prises.insert(l);
    }
    for (QAbstractButton* b : boutons) {
        const QString texte = b->text();
        if (!lettre_de(texte).isEmpty()) continue;
        for (const qsizetype i : places(texte)) {
            const QString avec = QString(texte).insert(i, QLatin1Char('&'));
            const QString l = lettre_de(avec);
            if (l.isEmpty() || prises.contains(l)) continue;
            prises.insert(l);
            b->setText(avec);
            break;
        }
    }
}

}  // namespace app
