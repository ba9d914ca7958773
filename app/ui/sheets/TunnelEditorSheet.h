// The tunnel editor: name, host, forwarding mode, addresses, ports and auto-reconnect.
#pragma once

#include "app/studio/TunnelEditorState.h"
#include "app/ui/sheets/TermSheetDialog.h"

#include <array>

// These forward declarations are enough because the header only holds pointers to these widgets.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

namespace vornterm {

class TunnelEditorSheet : public TermSheetDialog {
public:
    TunnelEditorSheet(std::shared_ptr<TermStudioViewModel> model, QWidget* parent);

    // `state` reflects the fields as of the last `collect`, which runs on accept, not the live
    // widget text.
    const TunnelEditorState& state() const { return m_state; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* hostPicker() const { return m_host; }
    QButtonGroup* modes() const { return m_modes; }
    QLineEdit* localPortField() const { return m_localPort; }
    QLineEdit* remoteHostField() const { return m_remoteHost; }
    QLineEdit* remotePortField() const { return m_remotePort; }

protected:
    void acceptSheet() override;
    void retranslate() override;

private:
    void collect();
    void showModeFields();

    // `m_state` is declared first among the members so that it is initialized from the model
    // before any widget reads it.
    TunnelEditorState m_state;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_host = nullptr;
    QButtonGroup* m_modes = nullptr;
    QLineEdit* m_bind = nullptr;
    QLineEdit* m_localPort = nullptr;
    QLineEdit* m_remoteHost = nullptr;
    QLineEdit* m_remotePort = nullptr;
    QCheckBox* m_autoReconnect = nullptr;
    // Indices 0 to 6 are name, host, mode, bind address, local port, destination host and
    // destination port. The constructor and `retranslate` both depend on this order.
    std::array<QLabel*, 7> m_labels{};
};

} // namespace vornterm
