// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/TrayShell.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>

namespace tray {

// Images of one size, handed out by index as icons.
class TImageList : public QObject
{
    Q_OBJECT
public:
    explicit TImageList(QObject* owner = nullptr) : QObject(owner) {}

    void Add(const QPixmap& image) { m_images.append(image); }
    int Count() const { return int(m_images.size()); }
    // A null icon for an index that holds no image.
    QIcon GetIcon(int index) const;

private:
    QList<QPixmap> m_images;
};

// Keeps one entry in the desktop's notification area: its image, its tip,
// mouse events from it, a menu on the right button's release. It can also hide
// and show the whole application (the window of its owner). It knows nothing
// of the program that drives it.
class TTrayIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)
    Q_PROPERTY(bool ApplicationVisible READ GetAppVisible WRITE SetAppVisible)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHintString)
    Q_PROPERTY(QIcon Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(TIconSource IconSource READ IconSource WRITE SetIconSource)
    Q_PROPERTY(TImageList* ImageList READ ImageList WRITE SetImageList)
    Q_PROPERTY(int ImageListIndex READ ImageListIndex WRITE SetImageListIndex)
    Q_PROPERTY(QMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool RemoveOnDelete READ RemoveOnDelete WRITE SetRemoveOnDelete)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    enum TIconSource
    {
        srcIcon = 0,
        srcImageList = 1
    };
    Q_ENUM(TIconSource)

    enum TOperation
    {
        opInsert,
        opRemove
    };

    // The desktop's own notification area.
    explicit TTrayIcon(QObject* owner);
    // Any notification area; the component owns it.
    TTrayIcon(QObject* owner, std::unique_ptr<tray::TrayShell> shell);
    ~TTrayIcon() override;

    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void ShowApplication() { SetAppVisible(true); }
    void HideApplication() { SetAppVisible(false); }
    // Sends the current image and tip again while the entry is wanted.
    void Refresh();

    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool value) { m_autoPopup = value; }
    bool GetAppVisible() const;
    void SetAppVisible(bool value);
    const QString& Hint() const { return m_hint; }
    void SetHintString(const QString& value);
    const QIcon& Icon() const { return m_icon; }
    void SetIcon(const QIcon& value);
    TIconSource IconSource() const { return m_iconSource; }
    void SetIconSource(TIconSource value);
    TImageList* ImageList() const { return m_imageList; }
    void SetImageList(TImageList* value);
    int ImageListIndex() const { return m_imageListIndex; }
    void SetImageListIndex(int value);
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* value);
    bool RemoveOnDelete() const { return m_removeOnDelete; }
    void SetRemoveOnDelete(bool value) { m_removeOnDelete = value; }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);

    // True when the desktop has no notification area: nothing is ever sent.
    bool NoShell() const { return m_noShell; }
    // The tip the entry gets for a hint: cut to what the entry holds.
    static QString tipFor(const QString& hint);

    // What the shell reports about the mouse on the entry.
    virtual void WndProc(tray::TrayMouse message);

Q_SIGNALS:
    void OnLeftBtnDown();
    void OnRightBtnDown();
    void OnLeftBtnUp();
    void OnRightBtnUp();
    void OnLeftBtnDblClick();
    void OnRightBtnDblClick();
    void OnMouseMove();

protected:
    // Fills the image handed to the shell; false when there is none.
    virtual bool LoadInternalIcon();
    virtual void InsertIcon();
    virtual void ModifyIcon();
    virtual void RemoveIcon();
    // A component this one refers to is going away.
    virtual void Notification(QObject* component, TOperation operation);

private:
    void sendIcon(tray::TrayShell::Command command);
    void askForRemovalNotice(QObject* component, QMetaObject::Connection& connection);

    std::unique_ptr<tray::TrayShell> m_shell;
    bool m_noShell = false;

    bool m_autoPopup = true;
    QString m_hint;
    QIcon m_icon;
    QIcon m_internalIcon;
    TIconSource m_iconSource = srcIcon;
    TImageList* m_imageList = nullptr;
    int m_imageListIndex = 0;
    QMenu* m_popupMenu = nullptr;
    bool m_removeOnDelete = true;
    bool m_showHint = true;
    bool m_visible = false;
    QMetaObject::Connection m_imageListNotice;
    QMetaObject::Connection m_popupMenuNotice;

    // One flag for all instances, as there is one application.
    static bool s_appVisible;
};

} // namespace tray
