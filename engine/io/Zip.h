// ZIP archives: ZipReader (list, read one entry, extract everything under a confined
// root) and ZipWriter (deterministic archives for the content compiler).
#pragma once

#include "engine/io/ZipReader.h"
#include "engine/io/ZipWriter.h"
