// Wizard functions whose behaviour is not built yet; the issue that builds the behaviour
// removes them from here.
#include "planwiz.h"

// Tools > Floor Plan Wizard.
extern "C" int32_t WizardRun(EViewRef*)
{
    return RC_NOT_IMPLEMENTED;
}
