#pragma once

#include "core/rows/completion.h"

#include <QListWidget>

// The list of completions shown under the cell being typed into. It never
// takes the focus: the grid keeps the keys and the entry window moves in
// the list (Down, Up), accepts (Enter, Tab) or closes it (Échap). A screen
// reader reads its name and its lines.
class CompletionList : public QListWidget {
    Q_OBJECT
public:
    explicit CompletionList(QWidget *parent);

    // Shows the lines under the rectangle (in the parent's coordinates), no
    // line chosen; hides the list when there is none.
    void offer(const QList<Completion> &lines, const QRect &cell);
    void close();
    bool isOpen() const { return isVisible(); }
    // Moves the chosen line (down: +1, up: -1); from none, Down takes the
    // first.
    void move(int step);
    // The chosen line; nullptr while none is.
    const Completion *chosen() const;

private:
    QList<Completion> m_lines;
};
