#include "assets/module/VazorDM.h"

// The operations whose real bodies live in their own files as they are
// built; until then each does the least that keeps the module coherent.
