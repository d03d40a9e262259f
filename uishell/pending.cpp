// Shell services that the runtime calls but whose behaviour is not built yet. Each does
// nothing and answers failure; the issue that builds the behaviour removes it from here.
#include "shell.h"
