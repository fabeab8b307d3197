// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/Workspace.h"

#include "platform/RichEdit.h"

#include <algorithm>

#include <QTabBar>
#include <QTabWidget>

#include <memory>

namespace documents {

// The tab widget and its tab bar each get the no-focus policy, and every change of page hands the
// keyboard to the editor now shown.
Workspace::Workspace(QTabWidget* pageControl, DefaultsProvider defaults, QObject* parent)
    : QObject(parent), m_pageControl(pageControl), m_defaults(std::move(defaults))
{
    // The tabs are no stop of their own: the keyboard stays with the document,
    // and the document shown is the one that takes the keys.
    m_pageControl->setFocusPolicy(Qt::NoFocus);
    m_pageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] {
        // activeEditor returns null when no page is current, as after the last tab is removed, so
        // focus is only moved to an existing editor.
        if (platform::RichEdit* editor = activeEditor())
            editor->setFocus();
    });
}

Workspace::~Workspace() = default;

int Workspace::activeIndex() const
{
    return m_pageControl->currentIndex();
}

void Workspace::setActiveIndex(int index)
{
    m_pageControl->setCurrentIndex(index);
}

namespace {

// A tab shows a "&" as itself, not as a mnemonic.
QString tabText(const QString& caption)
{
    // For example "R&D" becomes "R&&D", which the tab shows as "R&D".
    return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString Document::caption() const
{
    // An untitled document with number 3 reads "Untitled3"; a named one shows only its file name.
    return path.isEmpty() ? QStringLiteral("Untitled%1").arg(untitledNumber) : fileNamePart(path);
}

QString Document::fileNamePart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "docs/notes.txt" gives "notes.txt", a path with no slash comes back whole, and one ending in
    // a slash gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

QList<platform::RichEdit*> Workspace::editors() const
{
    QList<platform::RichEdit*> editors;
    editors.reserve(count());
    for (const auto& document : m_documents)
        editors.append(document->editor);
    return editors;
}

QStringList Workspace::fileNames() const
{
    QStringList names;
    names.reserve(count());
    for (const auto& document : m_documents)
        names.append(document->path);
    return names;
}

bool Workspace::anyModified() const
{
    return std::any_of(m_documents.begin(), m_documents.end(),
                       [](const auto& document) { return document->editor->isModified(); });
}

int Workspace::indexOf(const platform::RichEdit* editor) const
{
    const auto found =
        std::find_if(m_documents.begin(), m_documents.end(),
                     [editor](const auto& document) { return document->editor == editor; });
    // The position in m_documents is also the tab's index, since addTab and destroyTab change both
    // lists at the same place.
    return found == m_documents.end() ? -1 : int(found - m_documents.begin());
}

platform::RichEdit* Workspace::activeEditor() const
{
    const int index = activeIndex();
    // The range check covers both -1, when no page is current, and a page index with no document
    // record behind it.
    return index >= 0 && index < count() ? document(index).editor : nullptr;
}

QString Workspace::activeFileName() const
{
    const int index = activeIndex();
    return index >= 0 && index < count() ? document(index).path : QString();
}

platform::RichEdit* Workspace::AddEditorTab(const QString& path,
                                            const std::optional<platform::TextFormat>& as)
{
    // Stamped before reading: a write that comes in between shows as a change.
    const platform::FileStamp stamp =
        path.isEmpty() ? platform::FileStamp() : platform::fileStamp(path);
    platform::RichEdit* added =
        addTab(
            path,
            [&path, &as](platform::RichEdit* editor) {
                // Only a named file is read; an untitled tab starts empty, and opened is false for
                // it, so no fileOpened is emitted.
                if (!path.isEmpty())
                    editor->loadFromFile(path, as); // throws before any page exists
            },
            !path.isEmpty(), 0, stamp)
            .editor;
    // A document starts unmodified, whatever loading and showing it did.
    added->setModified(false);
    return added;
}

platform::RichEdit* Workspace::AddRecoveredTab(const QString& path, QByteArrayView text,
                                               int untitled, const platform::FileStamp& stamp)
{
    platform::RichEdit* added =
        addTab(
            path, [text](platform::RichEdit* editor) { editor->loadFromBytes(text); }, false,
            untitled, stamp)
            .editor;
    added->setModified(true);
    // The first entering of a document clears its modified flag (loading
    // leaves it set); a restored document's unsaved text must keep it.
    m_firstEnterDone = true;
    return added;
}

Document& Workspace::addTab(const QString& path,
                            const std::function<void(platform::RichEdit*)>& load, bool opened,
                            int untitled, const platform::FileStamp& stamp)
{
    const EditorDefaults defaults = m_defaults();
    auto editor = std::make_unique<platform::RichEdit>();
    editor->setEditorFont(defaults.font);
    editor->setTextColor(defaults.textColor);
    // Loading comes before everything else: if it throws, the unique_ptr deletes the editor and no
    // document record, tab or signal exists yet.
    load(editor.get());
    editor->setWordWrap(defaults.wordWrap);
    editor->setPopupMenu(defaults.popupMenu);
    editor->setBackgroundColor(defaults.background);
    editor->setConcealed(m_concealed);
    connectHandlers(editor.get());

    auto document = std::make_unique<Document>();
    document->path = path;
    document->diskStamp = document->reportedStamp = stamp;
    if (path.isEmpty()) {
        // A restored number stands; later ones go on above it.
        document->untitledNumber = untitled > 0 ? untitled : m_untitledCount + 1;
        m_untitledCount = std::max(m_untitledCount, document->untitledNumber);
    }
    platform::RichEdit* added = editor.release();
    document->editor = added;
    m_pageControl->addTab(added, QString());
    Document& shown = *document;
    m_documents.push_back(std::move(document));
    // The record is pushed first because showCaption reads it through document(count() - 1).
    showCaption(count() - 1);
    Q_EMIT saveDialogFileNameChanged(path);
    // editorAdded comes after the record exists, so a listener such as RecoveryStore::track finds
    // the editor through its own indexOf and can attach its slot.
    Q_EMIT editorAdded(added);
    if (opened)
        Q_EMIT fileOpened(path);
    // Making the new tab current fires currentChanged, which gives it the keyboard.
    m_pageControl->setCurrentIndex(m_pageControl->count() - 1);
    return shown;
}

void Workspace::RemoveActiveTab()
{
    const int index = activeIndex();
    if (index < 0)
        return;
    destroyTab(index);

    const int remaining = m_pageControl->count();
    if (remaining == 0) {
        // The workspace never stays without a tab: closing the last one opens a fresh untitled
        // document.
        AddEditorTab(QString());
        return;
    }
    // The page that followed the closed one (the first when it was the last),
    // then one more page on.
    const int following = index < remaining ? index : 0;
    // With five tabs, closing index 2 leaves four, following is 2 and page 3 becomes current;
    // closing index 4 gives following 0 and page 1.
    m_pageControl->setCurrentIndex((following + 1) % remaining);
}

void Workspace::destroyTab(int index)
{
    // The record leaves m_documents before the editor is deleted, so handlers of the editor's
    // destruction no longer find it by editor or serial.
    const std::unique_ptr<Document> closed = std::move(m_documents.at(size_t(index)));
    m_documents.erase(m_documents.begin() + index);
    m_pageControl->removeTab(index);
    delete closed->editor;
}

bool Workspace::isBlank(int index) const
{
    const Document& tab = document(index);
    // Blank means untitled, unmodified and empty; a tab with any text or unsaved change is never
    // silently dropped.
    return tab.path.isEmpty() && !tab.editor->isModified() && tab.editor->textLength() == 0;
}

bool Workspace::removeBlankTab(int index)
{
    // The only tab is never removed, so at least one document remains.
    if (count() < 2 || !isBlank(index))
        return false;
    destroyTab(index);
    return true;
}

void Workspace::setFileName(int index, const QString& path)
{
    // at() throws std::out_of_range for an index outside the list rather than writing past it.
    m_documents.at(size_t(index))->path = path;
    showCaption(index);
}

void Workspace::reload(int index, const std::optional<platform::TextFormat>& as)
{
    Document& reloaded = document(index);
    // Stamped before reading, as in AddEditorTab, so a write arriving mid-load shows as a later
    // change.
    const platform::FileStamp stamp = platform::fileStamp(reloaded.path);
    reloaded.editor->loadFromFile(reloaded.path, as);
    reloaded.editor->setModified(false);
    reloaded.diskStamp = reloaded.reportedStamp = stamp;
}

void Workspace::markSaved(int index, const QString& path)
{
    Document& saved = document(index);
    saved.editor->setModified(false);
    // The stamp comes from the path just saved to, and the caption is refreshed only when that
    // path differs.
    saved.diskStamp = saved.reportedStamp = platform::fileStamp(path);
    if (saved.path != path)
        setFileName(index, path);
    Q_EMIT documentSaved(index);
}

void Workspace::setConcealed(bool concealed)
{
    m_concealed = concealed;
    for (int i = 0; i < count(); ++i) {
        document(i).editor->setConcealed(concealed);
        showCaption(i);
    }
}

void Workspace::showCaption(int index)
{
    const Document& shown = document(index);
    const QString caption = shown.caption();
    m_pageControl->setTabText(index, tabText(caption));
    // A screen reader reads the tabs and pages too, hidden or not: while
    // concealed the file names stay with the documents.
    const bool concealed = shown.editor->isConcealed();
    m_pageControl->tabBar()->setAccessibleTabName(index, concealed ? QStringLiteral("Document")
                                                                   : QString());
    shown.editor->setAccessibleName(concealed ? QString() : caption);
}

void Workspace::destroyAll()
{
    // Pages are removed before their editors are deleted, and, unlike RemoveActiveTab, no
    // replacement tab is made.
    while (m_pageControl->count() > 0)
        m_pageControl->removeTab(0);
    for (const auto& document : m_documents)
        delete document->editor;
    m_documents.clear();
}

void Workspace::connectHandlers(platform::RichEdit* editor)
{
    // Entering an editor runs MemoEnter, whose first call clears the modified flag left by
    // loading.
    connect(editor, &platform::RichEdit::entered, this, [this, editor] { MemoEnter(editor); });
    connect(editor, &platform::RichEdit::selectionChanged, this, &Workspace::caretUpdateRequested);
    connect(editor, &platform::RichEdit::keyUp, this, &Workspace::caretUpdateRequested);
    connect(editor, &platform::RichEdit::mouseDown, this, &Workspace::caretUpdateRequested);
    connect(editor, &platform::RichEdit::displayLinesChanged, this,
            &Workspace::caretUpdateRequested);
}

void Workspace::MemoEnter(platform::RichEdit* editor)
{
    // This runs once per workspace, not once per editor: later documents keep whatever flag they
    // carry.
    if (!m_firstEnterDone) {
        // Clears the mark that loading may leave; typing already made before
        // (it can be undone) is the user's work and stays marked.
        if (!editor->canUndo())
            editor->setModified(false);
        m_firstEnterDone = true;
    }
    Q_EMIT caretUpdateRequested();
}

} // namespace documents
