// The year-end reminder bands: a countdown before the configured year end,
// and once the year is over and still open, a suggestion to close it. The
// engine decides when each is due; "Plus tard" puts one aside until the
// program ends.

#include "fenetre_principale.h"

#include "app/commun/pluriel.h"
#include "app/commun/style.h"

#include "moteur/documents/fermeture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace app {

QWidget* FenetrePrincipale::bande_fin_annee(const QString& cle, const QString& texte) {
    auto* bande = new QWidget;
    bande->setObjectName(QStringLiteral("bande_") + cle);
    bande->setStyleSheet(QStringLiteral("QWidget{background:#FFF7ED;border:1px solid #FDBA74;border-radius:6px}"));
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(8, 2, 4, 2);
    auto* label = new QLabel(texte, bande);
    label->setWordWrap(true);
    // The band's border is the container's; the text draws none of its own.
    label->setStyleSheet(QStringLiteral("border:none"));
    rangee->addWidget(label, 1);
    auto* plus_tard = style::compact(new QPushButton(tr("Plus tard"), bande));
    plus_tard->setAccessibleName(tr("Plus tard : rappel de fin d'année"));
    connect(plus_tard, &QPushButton::clicked, this, [this, cle, bande] {
        rappels_caches_.insert(cle);
        bande->hide();
    });
    rangee->addWidget(plus_tard);
    (cle == QLatin1String("avant") ? lbl_bande_avant_ : lbl_bande_apres_) = label;
    return bande;
}

void FenetrePrincipale::_bandes_fin_annee(QVBoxLayout* lay) {
    const moteur::fermeture::Rappels r = moteur::fermeture::rappels(conn());
    std::vector<std::pair<QString, QString>> bandes;
    if (r.avant && !rappels_caches_.contains(QStringLiteral("avant"))) {
        bandes.emplace_back(QStringLiteral("avant"),
                            tr("📅 Votre fin d'année ({fin}) arrive {quand} — un bon moment pour rassembler vos "
                               "reçus et prévenir votre comptable. 📸 Pensez à noter votre odomètre!")
                                .replace(QStringLiteral("{fin}"), QString::fromStdString(r.avant->fin))
                                .replace(QStringLiteral("{quand}"), dans_jours(r.avant->jours)));
    }
    if (r.apres && !rappels_caches_.contains(QStringLiteral("apres"))) {
        const int intervalle = moteur::fermeture::rappel_avant_jours(conn());
        const QString suite = intervalle > 0 ? tr(" Je vous en reparle %1.").arg(dans_jours(intervalle))
                                             : tr(" Je ne vous en reparlerai plus (rappels désactivés dans ⚙).");
        bandes.emplace_back(QStringLiteral("apres"),
                            tr("🗓 Votre année du {du} au {au} est terminée — quand votre comptable aura tout reçu, pensez à "
                               "la fermer (Rapports → Fermer l'année…).{suite}")
                                .replace(QStringLiteral("{du}"), QString::fromStdString(r.apres->debut))
                                .replace(QStringLiteral("{au}"), QString::fromStdString(r.apres->fin))
                                .replace(QStringLiteral("{suite}"), suite));
        // Recorded as shown while it is built; a consulted company keeps no trace.
        if (_ecriture_permise()) {
            moteur::fermeture::marquer_rappel_vu(conn(), r.apres->fin);
            conn().commit();
        }
    }
    for (const auto& [cle, texte] : bandes) lay->addWidget(bande_fin_annee(cle, texte));
}

}  // namespace app
