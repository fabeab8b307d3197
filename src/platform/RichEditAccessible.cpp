// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace platform {

// What a screen reader sees of an editor: its text, caret and selection, each
// answered through the editor's line index, so that no query walks the whole
// document. QScintilla's own interface counts characters from the start of the
// document on every caret move, which at the end of a huge file costs a large
// fraction of a second.
class RichEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit RichEditAccessible(RichEditView* view)
        : QAccessibleWidget(view, QAccessible::EditableText), m_view(view)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (concealed())
            return QString();
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? edit()->accessibleName() : name;
        }
        return QAccessibleWidget::text(t);
    }

    // QAccessibleActionInterface: a concealed editor cannot be acted on either.
    QStringList actionNames() const override
    {
        return concealed() ? QStringList() : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override
    {
        if (!concealed())
            QAccessibleWidget::doAction(actionName);
    }

    // QAccessibleTextInterface. A concealed editor answers as an empty one.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || concealed() || !edit()->hasSelection())
            return;
        *startOffset = clampInt(edit()->selStart());
        *endOffset = clampInt(edit()->selStart() + edit()->selLength());
    }
    int selectionCount() const override { return !concealed() && edit()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        if (!concealed())
            edit()->select(startOffset, endOffset - startOffset);
    }
    void removeSelection(int) override
    {
        if (!concealed())
            edit()->setSelStart(edit()->selStart());
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        if (!concealed())
            edit()->select(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override
    {
        if (concealed())
            return 0;
        return clampInt(edit()->toChar(edit()->send(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }
    void setCursorPosition(int position) override
    {
        if (!concealed())
            edit()->setSelStart(position);
    }
    QString text(int startOffset, int endOffset) const override
    {
        if (concealed())
            return QString();
        return edit()->textRange(edit()->toByte(startOffset), edit()->toByte(endOffset));
    }
    int characterCount() const override { return concealed() ? 0 : clampInt(edit()->textLength()); }
    QRect characterRect(int offset) const override
    {
        if (concealed())
            return QRect();
        const long byte = edit()->toByte(offset);
        const int x =
            static_cast<int>(edit()->send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, byte));
        const int y =
            static_cast<int>(edit()->send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, byte));
        const int height = static_cast<int>(edit()->send(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        const QPoint topLeft = m_view->viewport()->mapToGlobal(QPoint(x, y));
        return QRect(topLeft, QSize(1, height));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        if (concealed())
            return -1;
        const QPoint local = m_view->viewport()->mapFromGlobal(point);
        const long byte = edit()->send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                       static_cast<unsigned long>(local.x()), local.y());
        return byte < 0 ? -1 : clampInt(edit()->toChar(byte));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        if (concealed())
            return;
        edit()->send(QsciScintillaBase::SCI_SCROLLRANGE,
                     static_cast<unsigned long>(edit()->toByte(startIndex)),
                     edit()->toByte(startIndex));
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override
    {
        if (concealed()) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        if (boundaryType != QAccessible::LineBoundary && boundaryType != QAccessible::CharBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset,
                                                          endOffset);
        using B = QsciScintillaBase;
        const long byte = edit()->toByte(offset);
        long start = byte;
        long end = edit()->send(B::SCI_POSITIONAFTER, static_cast<unsigned long>(byte));
        if (boundaryType == QAccessible::LineBoundary) {
            const long line =
                edit()->send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
            start = edit()->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            end = edit()->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        }
        *startOffset = clampInt(edit()->toChar(start));
        *endOffset = clampInt(edit()->toChar(end));
        return edit()->textRange(start, end);
    }

private:
    static int clampInt(qsizetype value)
    {
        return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
    }
    RichEdit* edit() const { return m_view->owner(); }
    bool concealed() const { return edit()->isConcealed(); }

    RichEditView* m_view;
};

namespace {

QAccessibleInterface* richEditFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QsciScintilla"))
        if (auto* view = dynamic_cast<RichEditView*>(object))
            return new RichEditAccessible(view);
    return nullptr;
}

} // namespace

void installRichEditAccessibility()
{
    // Factories installed later are asked first; QScintilla installs its own
    // when the first editor is made, so ours goes in right after that.
    static const bool installed = [] {
        QAccessible::installFactory(richEditFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace platform
