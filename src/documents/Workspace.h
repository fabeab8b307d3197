// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/Document.h"
#include "platform/TextCodec.h"

#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTabWidget;

namespace platform {
class RichEdit;
}

namespace documents {

// What every new editor copies from the program's current appearance: the font
// dialog's font with its colour, the Word Wrap check, the background swatch and
// the editors' right-click menu.
struct EditorDefaults
{
    QFont font;
    QColor textColor;
    bool wordWrap = true;
    QColor background;
    QMenu* popupMenu = nullptr;
    // Hidden from screen readers, as every document is while the program is locked.
    bool concealed = false;
};

// The tabbed documents. Page i of the page control holds document(i): its
// editor (editors()[i]), backed by the file fileNames()[i] ("" for a document
// never saved); they always agree, and AddEditorTab and RemoveActiveTab are the
// only ways to add or remove one.
class Workspace : public QObject
{
    Q_OBJECT
public:
    using DefaultsProvider = std::function<EditorDefaults()>;

    Workspace(QTabWidget* pageControl, DefaultsProvider defaults, QObject* parent = nullptr);
    ~Workspace() override;

    const Document& document(int index) const { return *m_documents.at(size_t(index)); }
    Document& document(int index) { return *m_documents.at(size_t(index)); }
    // Views of the documents, in tab order.
    QList<platform::RichEdit*> editors() const;
    QStringList fileNames() const;
    int untitledCount() const { return m_untitledCount; }
    bool firstEnterDone() const { return m_firstEnterDone; }

    int count() const { return int(m_documents.size()); }
    // Concealed (the window is locked): the editors give assistive technology
    // no text, and the tabs no file names.
    void setConcealed(bool concealed);
    // Whether any tab holds changes not yet saved.
    bool anyModified() const;
    // The tab's caption: the file name part of its path, or "Untitled<n>".
    QString caption(int index) const { return document(index).caption(); }
    int activeIndex() const;
    void setActiveIndex(int index);
    platform::RichEdit* activeEditor() const;
    QString activeFileName() const;

    // A new tab at the end of the row, made active: an empty "Untitled<n>" for an
    // empty path, else the file, loaded first so that a file that cannot be read
    // leaves no tab behind (the error propagates).
    // With as, the file is read in that encoding instead of the one detected.
    platform::RichEdit* AddEditorTab(const QString& path,
                                     const std::optional<platform::TextFormat>& as = {});
    // A tab for a document brought back after a crash: its text is the file
    // bytes given (the document's own encoding), it is backed by path ("" for
    // an untitled one, captioned "Untitled<untitled>", or with the next number
    // when untitled is 0; later numbers go on above it) and it starts modified.
    platform::RichEdit* AddRecoveredTab(const QString& path, QByteArrayView text, int untitled = 0);
    // AddEditorTab for a path handed over without a dialog.
    platform::RichEdit* OpenFileByPath(const QString& path) { return AddEditorTab(path); }
    // Destroys the active document; the page two places on, cyclically, becomes
    // active; a fresh untitled tab replaces the last one.
    void RemoveActiveTab();
    // An untitled document that is empty and unmodified: nothing is lost with it.
    bool isBlank(int index) const;
    // Destroys the blank tab at index when others remain (a restore takes the
    // place of the empty start-up tab); false, and nothing done, otherwise.
    bool removeBlankTab(int index);
    // The document at index is now backed by path: its entry and its caption follow.
    void setFileName(int index, const QString& path);
    // Destroys every editor and page at the end of the run.
    void destroyAll();

    // The tab caption for a path: its file name part.
    static QString fileNamePart(const QString& path) { return Document::fileNamePart(path); }

Q_SIGNALS:
    // A file was opened into a new tab (it goes to the recent files).
    void fileOpened(const QString& path);
    // A tab was added; editor is now editors().last().
    void editorAdded(platform::RichEdit* editor);
    // editor has just been loaded from the file at path.
    void documentLoaded(platform::RichEdit* editor, const QString& path);
    // The path the save dialog proposes: that of the document made last.
    void saveDialogFileNameChanged(const QString& path);
    // An editor's enter, selection-change, key-up or mouse-down handler ran.
    void caretUpdateRequested();

private:
    platform::RichEdit* addTab(const QString& path,
                               const std::function<void(platform::RichEdit*)>& load, bool opened,
                               int untitled = 0);
    void destroyTab(int index);
    void MemoEnter(platform::RichEdit* editor);
    void connectHandlers(platform::RichEdit* editor);
    // Shows document index's caption on its tab, and to screen readers unless
    // concealed.
    void showCaption(int index);

    QTabWidget* m_pageControl;
    DefaultsProvider m_defaults;
    std::vector<std::unique_ptr<Document>> m_documents;
    int m_untitledCount = 0;
    bool m_firstEnterDone = false;
};

} // namespace documents
