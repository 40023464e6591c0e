#pragma once

#include <QPlainTextEdit>

#include "ShownText.h"

class QMimeData;

// A read-only view of a ShownText, as the boxes show their texts. Only what is in view is laid
// out, so a long text costs little more than a short one. A copy holds what the selection stands
// for (ShownText::original): the whole text once a cut's note is among it. Ctrl+C without a
// selection is left to the view's parent (a message box copies its whole texts).
class ShownTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ShownTextView(QWidget* parent = nullptr);

    void set_shown(const ShownText& text);
    const ShownText& shown() const { return shown_text; }
    // The view shows the text's end, also as its lines are laid out, until the user scrolls.
    void open_at_end();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ShownText shown_text;
    bool at_end = false;
};
