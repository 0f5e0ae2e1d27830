#include "services/files/OSXFileManager.h"
