// The user's choice of interface language: follow the system, or one fixed language.
#include "kit/text/VornLanguageSelection.h"

#include "kit/text/VornTextScalars.h"

namespace vornkit {

VornLanguageSelection VornLanguageSelection::current() {
    if (detail::equalsIgnoringASCIICase(VornLanguage::storedPreferenceCode(),
                                        VornLanguage::kSystemPreferenceCode)) {
        return system();
    }
    return explicitLanguage(VornLanguage::current());
}

VornLanguage VornLanguageSelection::resolvedLanguage() const {
    return m_language ? *m_language : VornLanguage::systemResolved();
}

} // namespace vornkit
