// Application identifiers as FwpmGetAppIdFromFileName0 forms them: the file's
// full path in NT device form, lower case, as UTF-16 with its terminator.
#ifndef STAND_INS_FWPUCLNT_APP_ID_H_
#define STAND_INS_FWPUCLNT_APP_ID_H_

#include <windows.h>

#include <string>

namespace wfp_stand_in {

// 0 and the identifier text, or ERROR_FILE_NOT_FOUND when must_exist is set
// and the path names no existing file, or ERROR_INVALID_PARAMETER.
DWORD AppIdFromFileName(const wchar_t* file_name, bool must_exist, std::wstring& app_id);

}  // namespace wfp_stand_in

#endif  // STAND_INS_FWPUCLNT_APP_ID_H_
