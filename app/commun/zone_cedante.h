#pragma once
// What stands above a list (the main window's bands, a list's buttons and
// filters) in an area that gives way to it: as tall as its content where the
// window has room for both; on a short window or with bigger text, what the
// list leaves, never less than its first line, its content then scrolling
// inside it. `DispositionCedante` lays such an area over what it serves.

#include <QLayout>
#include <QScrollArea>

#include <memory>

namespace app {

class ZoneCedante : public QScrollArea {
public:
    // `contenu` (taken) is what scrolls, laid out in a column.
    explicit ZoneCedante(QWidget* contenu, QWidget* parent = nullptr);

    // The content's whole height at the width the zone has.
    QSize sizeHint() const override;
    // Its first line (a band, a row of buttons), at most two lines of text.
    QSize minimumSizeHint() const override;
    // The same at a width of `largeur`.
    int hauteur_contenu(int largeur) const;
    int hauteur_minimale(int largeur) const;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void resizeEvent(QResizeEvent* evenement) override;
};

// A column of two: a ZoneCedante, then what it serves, which is given the
// height it asks first; the zone takes what is left, between its least and
// its whole. Its size hint asks for the zone whole; its height for a width
// counts the zone at its least: a scrolling area around it grows only once
// the zone has given all it can. (A widget laid out by one, inside another,
// gives its layout's size hint as its own: Qt's would be the least.)
class DispositionCedante : public QLayout {
public:
    // `dessous` (taken) is a widget's or a layout's item; the layout is set
    // on `parent`.
    DispositionCedante(QWidget* parent, ZoneCedante* zone, QLayoutItem* dessous);
    ~DispositionCedante() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largeur) const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height `dessous` asks at `largeur`: its own, or what its wrapped texts need.
    int hauteur_dessous(int largeur) const;
    int marges_verticales() const;

    std::unique_ptr<QLayoutItem> zone_;
    std::unique_ptr<QLayoutItem> dessous_;
};

// Moves what `onglet`'s column holds above its first list into a
// ZoneCedante laid over the rest: the list keeps its room, what stands above
// it gives way first. Does nothing when the column holds no list.
void ceder_au_dessus_de_la_liste(QWidget* onglet);

}  // namespace app
