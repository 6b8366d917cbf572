#pragma once
// Stops the please-wait box that shows `message` once its bar has passed
// half way, clicking its "Annuler" as a user would, and runs `au_moment`
// then. Keeps what the bar read on the way.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <utility>

namespace test {

class AnnulerAMiChemin : public QObject {
public:
    explicit AnnulerAMiChemin(QString message, std::function<void()> au_moment = {})
        : message_(std::move(message)), au_moment_(std::move(au_moment)) {
        qApp->installEventFilter(this);
    }
    ~AnnulerAMiChemin() override { qApp->removeEventFilter(this); }
    AnnulerAMiChemin(const AnnulerAMiChemin&) = delete;
    AnnulerAMiChemin& operator=(const AnnulerAMiChemin&) = delete;

    bool annule() const { return annule_; }
    // Run when the box shows.
    std::function<void()> au_ouvrir;
    // The bar's text at each of its moves, up to the stop.
    QStringList comptes;

    bool eventFilter(QObject* objet, QEvent* ev) override {
        auto* boite = qobject_cast<QDialog*>(objet);
        if (ev->type() != QEvent::Show || boite == nullptr || boite->objectName() != QLatin1String("patience") ||
            suivie_ == boite) {
            return false;
        }
        const auto* libelle = boite->findChild<QLabel*>();
        if (libelle == nullptr || !libelle->text().endsWith(message_)) return false;
        suivie_ = boite;
        if (au_ouvrir) au_ouvrir();
        auto* barre = boite->findChild<QProgressBar*>();
        auto* annuler = boite->findChild<QPushButton*>(QStringLiteral("b_annuler"));
        if (barre == nullptr || annuler == nullptr) return false;
        connect(barre, &QProgressBar::valueChanged, this, [this, barre, annuler](int valeur) {
            if (annule_) return;
            comptes << barre->text();
            if (valeur < (barre->maximum() + barre->minimum()) / 2) return;
            annule_ = true;
            if (au_moment_) au_moment_();
            annuler->click();
        });
        return false;
    }

private:
    QString message_;
    std::function<void()> au_moment_;
    QDialog* suivie_ = nullptr;
    bool annule_ = false;
};

}  // namespace test
