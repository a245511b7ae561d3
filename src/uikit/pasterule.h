#pragma once

#include <QClipboard>
#include <QObject>
#include <functional>

class QLineEdit;

// How a box or cell that reads an amount or a date takes a paste, whichever way it comes (the
// paste keys, the context menu's Paste, the middle button's selection, a drop from elsewhere): the
// clipboard's text trimmed at its own two ends (a copied spreadsheet cell brings a line break),
// never inside, put in place of the selection whole, whatever the box held before. A paste the box
// cannot hold is refused whole and told, whatever its length; the box keeps what it held.
class PasteRule : public QObject
{
public:
    // Whether the box may hold the text a paste would leave in it.
    using Holds = std::function<bool(const QString& text)>;
    // Tells the user why a paste was refused; gets the pasted text as trimmed.
    using Refuse = std::function<void(const QString& pasted)>;

    // A box without `holds` takes every paste (a grid cell checks its text when it is committed).
    static PasteRule* install(QLineEdit* box, Holds holds = {}, Refuse refuse = {});

    // Puts a pasted text into the box by the rule; false when it was refused.
    bool put(const QString& pasted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PasteRule(QLineEdit* box, Holds holds, Refuse refuse);
    void pasteFrom(QClipboard::Mode mode);
    void showContextMenu(const QPoint& globalPos);

    QLineEdit* m_box;
    Holds m_holds;
    Refuse m_refuse;
};
