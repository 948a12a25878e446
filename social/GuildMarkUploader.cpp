#include "social/GuildMarkUploader.h"

CGuildMarkUploader::CGuildMarkUploader() = default;
CGuildMarkUploader::~CGuildMarkUploader() = default;
