// The Qt face of the vertex list (CListCtrlVts): a table of numbered X
// and Y rows with a check box on each row, and a line edit that opens over
// an X or Y cell on a double click.
//
//   QtListCtrlVts  the table; FillVertices and ReadVertices as the model's,
//                  EditCell opens the editor, a double click on X or Y
//                  calls it
//   QtEditItem     the in-place editor: Enter or losing the focus stores a
//                  changed text and checks the row, Escape drops it
//
// The model holds the rows; the table shows them and hands back what the
// user checks or types.
#pragma once

#include <cstdint>
#include <span>

#include <QLineEdit>
#include <QTableWidget>

#include "dialogs/model/list_ctrl_vts.h"

class QtListCtrlVts;

class QtEditItem : public QLineEdit {
public:
    explicit QtEditItem(QtListCtrlVts& list);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QtListCtrlVts& list_;
};

class QtListCtrlVts : public QTableWidget {
public:
    explicit QtListCtrlVts(QWidget* parent = nullptr);
    ~QtListCtrlVts() override;

    CListCtrlVts& Model() { return model_; }

    // The model's, with the client width of the table.
    void FillVertices(std::span<const tagDVT2D> points);
    int32_t ReadVertices(std::span<tagDVT2D> points, std::span<int32_t> checks) const
    {
        return model_.ReadVertices(points, checks);
    }

    // Scrolls the cell into view and opens the editor over it; false when
    // the row or a column width cannot be read.
    bool EditCell(int32_t row, int32_t column);
    // Null until the first edit.
    QtEditItem* Editor() const { return editor_; }

    // The editor's keys and focus loss.
    void EndEdit(bool commit);
    void CancelEdit();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void showModel();
    void showRow(int32_t row);
    void hideEditor();
    std::vector<int32_t> columnWidths() const;

    CListCtrlVts model_;
    QtEditItem* editor_ = nullptr; // a child of the viewport
    bool showing_ = false;
};
