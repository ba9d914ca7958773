// The sidebar's cards: one saved host, one tunnel with its live status, one snippet. A card is
// bound to an entry and can be rebound to another as its list scrolls.
#pragma once

#include "app/studio/TermStudioViewModel.h"

#include <QFrame>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace vornterm {

class TermElidedLabel;
class TermStatusDot;

class TermHostCard : public QFrame {
public:
    TermHostCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    void bind(const SSHHostProfile& host);
    const std::optional<SSHHostProfile>& host() const { return m_host; }

    QPushButton* connectButton() const { return m_connect; }
    QToolButton* splitButton() const { return m_split; }
    QToolButton* sftpButton() const { return m_sftp; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }
    QLabel* keyIcon() const { return m_key; }
    TermElidedLabel* nameLabel() const { return m_name; }
    std::vector<QString> badgeTexts() const;

private:
    std::shared_ptr<TermStudioViewModel> m_model;
    std::optional<SSHHostProfile> m_host;
    TermStatusDot* m_dot = nullptr;
    TermElidedLabel* m_name = nullptr;
    TermElidedLabel* m_destination = nullptr;
    QLabel* m_key = nullptr;
    QWidget* m_badgeRow = nullptr;
    QHBoxLayout* m_badgeLayout = nullptr;
    std::vector<QLabel*> m_badges;
    QPushButton* m_connect = nullptr;
    QToolButton* m_split = nullptr;
    QToolButton* m_sftp = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};

class TermTunnelCard : public QFrame {
public:
    TermTunnelCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    void bind(const SSHTunnelRule& rule);
    const std::optional<SSHTunnelRule>& rule() const { return m_rule; }

    QPushButton* toggleButton() const { return m_toggle; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }
    QString statusText() const;
    QString viaText() const;
    QString errorText() const;
    TermStatusDot* statusDot() const { return m_dot; }

private:
    std::shared_ptr<TermStudioViewModel> m_model;
    std::optional<SSHTunnelRule> m_rule;
    TermStatusDot* m_dot = nullptr;
    TermElidedLabel* m_name = nullptr;
    QLabel* m_kind = nullptr;
    TermElidedLabel* m_spec = nullptr;
    TermElidedLabel* m_via = nullptr;
    QLabel* m_status = nullptr;
    TermElidedLabel* m_error = nullptr;
    QPushButton* m_toggle = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};

class TermSnippetCard : public QFrame {
public:
    TermSnippetCard(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);
    void bind(const CommandSnippet& snippet);
    const std::optional<CommandSnippet>& snippet() const { return m_snippet; }

    QPushButton* runButton() const { return m_run; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }
    std::vector<QString> variableTexts() const;

private:
    std::shared_ptr<TermStudioViewModel> m_model;
    std::optional<CommandSnippet> m_snippet;
    TermElidedLabel* m_title = nullptr;
    QLabel* m_group = nullptr;
    QLabel* m_template = nullptr;
    QWidget* m_variableRow = nullptr;
    QHBoxLayout* m_variableLayout = nullptr;
    std::vector<QLabel*> m_variables;
    QPushButton* m_run = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
};

// English or Turkish (or a language pack's text) by the model's interface language.
QString sidebarText(const TermStudioViewModel& model, const char* english, const char* turkish);

} // namespace vornterm
