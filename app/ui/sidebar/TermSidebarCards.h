// The sidebar's cards: one saved host, one tunnel with its live status, one snippet. A card is
// bound to an entry and can be rebound to another as its list scrolls.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QFrame>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vornterm {

class TermBadgeRow;
class TermElidedLabel;
class TermElidedLines;
class TermStatusDot;

// What every card shares: the card frame and its column, the entry it is bound to, and the edit
// and delete buttons at the right end of its action row.
template <class Entry>
class TermSidebarCard : public QFrame {
public:
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }

protected:
    using Action = std::function<void(TermStudioViewModel&, const Entry&)>;
    // The model's operations behind the edit and delete buttons.
    using Present = void (TermStudioViewModel::*)(bool, std::optional<Entry>);
    using Remove = void (TermStudioViewModel::*)(const Entry&);

    TermSidebarCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    // Ends the column with the action row: the leading buttons, then edit and delete.
    void addActionRow(std::initializer_list<QWidget*> leading, Present editor, Remove remove);
    // Calls the action with the entry bound when the button is pressed: the card may have been
    // rebound since it was built.
    void onPress(QAbstractButton* button, Action action);
    // Binds the entry and words the edit and delete buttons in the interface language.
    void bindEntry(const Entry& entry);

    std::shared_ptr<TermStudioViewModel> m_model;
    std::optional<Entry> m_entry;
    QVBoxLayout* m_column = nullptr;

private:
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};

extern template class TermSidebarCard<SSHHostProfile>;
extern template class TermSidebarCard<SSHTunnelRule>;
extern template class TermSidebarCard<CommandSnippet>;

class TermHostCard : public TermSidebarCard<SSHHostProfile> {
public:
    TermHostCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    void bind(const SSHHostProfile& host);
    const std::optional<SSHHostProfile>& host() const { return m_entry; }

    QPushButton* connectButton() const { return m_connect; }
    QToolButton* splitButton() const { return m_split; }
    QToolButton* sftpButton() const { return m_sftp; }
    QLabel* keyIcon() const { return m_key; }
    TermElidedLabel* nameLabel() const { return m_name; }
    std::vector<QString> badgeTexts() const;

private:
    TermStatusDot* m_dot = nullptr;
    TermElidedLabel* m_name = nullptr;
    TermElidedLabel* m_destination = nullptr;
    QLabel* m_key = nullptr;
    TermBadgeRow* m_badges = nullptr;
    QPushButton* m_connect = nullptr;
    QToolButton* m_split = nullptr;
    QToolButton* m_sftp = nullptr;
};

class TermTunnelCard : public TermSidebarCard<SSHTunnelRule> {
public:
    TermTunnelCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    void bind(const SSHTunnelRule& rule);
    const std::optional<SSHTunnelRule>& rule() const { return m_entry; }

    QPushButton* toggleButton() const { return m_toggle; }
    QString statusText() const;
    QString viaText() const;
    QString errorText() const;
    TermStatusDot* statusDot() const { return m_dot; }

private:
    TermStatusDot* m_dot = nullptr;
    TermElidedLabel* m_name = nullptr;
    QLabel* m_kind = nullptr;
    TermElidedLabel* m_forwarding = nullptr;
    TermElidedLabel* m_via = nullptr;
    QLabel* m_status = nullptr;
    TermElidedLabel* m_error = nullptr;
    QPushButton* m_toggle = nullptr;
};

class TermSnippetCard : public TermSidebarCard<CommandSnippet> {
public:
    TermSnippetCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    void bind(const CommandSnippet& snippet);
    const std::optional<CommandSnippet>& snippet() const { return m_entry; }

    QPushButton* runButton() const { return m_run; }
    std::vector<QString> variableTexts() const;

private:
    TermElidedLabel* m_title = nullptr;
    QLabel* m_group = nullptr;
    TermElidedLines* m_template = nullptr;
    TermBadgeRow* m_variables = nullptr;
    QPushButton* m_run = nullptr;
};

// English or Turkish (or a language pack's text) by the model's interface language.
QString sidebarText(const TermStudioViewModel& model, const char* english, const char* turkish);

} // namespace vornterm
