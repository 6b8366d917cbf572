#pragma once
// The province a user picks on a new client card whose address names none,
// as the card asks: by keys on its list, until the one wanted is shown.

#include "app/fiches/fiche_client.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

namespace test {

inline void choisir_province(app::fiches::DialogueClient& f, const QString& code = QStringLiteral("QC")) {
    QComboBox& liste = *f.province;
    const int voulue = liste.findData(code);
    ASSERT_GE(voulue, 0) << code.toStdString();
    for (int essais = liste.count(); essais > 0 && liste.currentIndex() != voulue; --essais)
        QTest::keyClick(&liste, liste.currentIndex() < voulue ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(liste.currentIndex(), voulue);
}

}  // namespace test
