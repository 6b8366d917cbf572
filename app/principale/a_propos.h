#pragma once
// The About box: one rich-text page (product, maker, the company's
// configuration, where things live, the real state of the backups) in a
// dialog that can be stretched, selected and printed.

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace app {

class _FenetreAPropos : public QDialog {
    Q_OBJECT
public:
    explicit _FenetreAPropos(const QString& html, QWidget* parent = nullptr);
    QTextBrowser* nav = nullptr;
};

}  // namespace app
