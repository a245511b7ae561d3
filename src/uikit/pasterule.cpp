#include "pasterule.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

PasteRule::PasteRule(QLineEdit* box, Holds holds, Refuse refuse)
    : QObject(box), m_box(box), m_holds(std::move(holds)), m_refuse(std::move(refuse))
{
}

PasteRule* PasteRule::install(QLineEdit* box, Holds holds, Refuse refuse)
{
    auto* rule = new PasteRule(box, std::move(holds), std::move(refuse));
    box->installEventFilter(rule);
    return rule;
}

bool PasteRule::put(const QString& pasted)
{
    const QString text = pasted.trimmed();
    if (text.isEmpty() && !m_box->hasSelectedText())
        return true; // nothing to put, nothing to replace
    const int start = m_box->hasSelectedText() ? m_box->selectionStart() : m_box->cursorPosition();
    const QString after = QString(m_box->text()).replace(start, m_box->selectionLength(), text);
    // A box with a rule of its own is not cut short at its length either: that too would be a
    // text the user did not give.
    if (m_holds && (after.size() > m_box->maxLength() || !m_holds(after))) {
        if (m_refuse)
            m_refuse(text);
        return false;
    }
    m_box->insert(text); // in place of the selection, one step for undo
    return true;
}

void PasteRule::pasteFrom(QClipboard::Mode mode)
{
    put(QGuiApplication::clipboard()->text(mode));
}

void PasteRule::showContextMenu(const QPoint& globalPos)
{
    // The box's own menu, its Paste taken by the rule. The entry is known by its words, translated
    // as the box translates them, with or without the shortcut after a tab.
    QMenu* menu = m_box->createStandardContextMenu();
    const QString words = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text() != words && !action->text().startsWith(words + u'\t'))
            continue;
        disconnect(action, &QAction::triggered, m_box, nullptr);
        connect(action, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool PasteRule::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || m_box->isReadOnly())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return false;
        pasteFrom(QClipboard::Clipboard);
        return true;
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection where the pointer put the cursor.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        m_box->deselect();
        pasteFrom(QClipboard::Selection);
        return true;
    case QEvent::Drop: {
        // Text dragged in from elsewhere is a paste where it is dropped; a move inside the box is
        // the box's own edit.
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == m_box || !drop->mimeData()->hasText())
            return false;
        QEvent leave(QEvent::DragLeave); // ends the box's drop marker
        QCoreApplication::sendEvent(m_box, &leave);
        m_box->setCursorPosition(m_box->cursorPositionAt(drop->position().toPoint()));
        put(drop->mimeData()->text());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}
