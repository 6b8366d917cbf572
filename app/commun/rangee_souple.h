#pragma once
// A row of buttons and fields that goes on to a second line, and a third,
// when it no longer fits its width: bigger text never widens a window past
// its screen. Used where a QHBoxLayout would be, with the same calls.

#include <QLayout>
#include <QList>

class QLayoutItem;
class QWidget;

namespace app {

class RangeeSouple : public QLayout {
public:
    explicit RangeeSouple(QWidget* parent = nullptr);
    ~RangeeSouple() override;

    // A group of widgets kept on one line together: a label and its field;
    // inserted at `index` (a negative one: at the end), as QBoxLayout does.
    void addGroupe(std::initializer_list<QWidget*> widgets);
    void insertGroupe(int index, std::initializer_list<QWidget*> widgets);
    // Pushes what follows on its line to the line's right end.
    void addStretch();

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largeur) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures when `placer` is false);
    // the height used.
    int disposer(const QRect& rect, bool placer) const;
    int espacement(Qt::Orientation sens) const;

    QList<QLayoutItem*> elements_;
};

}  // namespace app
