; The per-user installer of Brellix for Windows. It needs no administrator
; rights: the program goes into the user's own programs folder, its Start menu
; entries (Japanese and English) into the user's Start menu, the uninstaller's
; entry under HKCU. The layout is that of an installed copy (bin\brellix.exe,
; its help files in share\brellix\), so the program keeps its files in
; %APPDATA%\brellix\; the uninstaller removes what the installer put there and
; nothing else.
;
;   makensis -DVERSION=1.10.13 -DPROGRAM=brellix.exe -DHELP_FOLDER=help -DICON=brellix.ico -DOUTFILE=setup.exe brellix.nsi

!ifndef VERSION | PROGRAM | HELP_FOLDER | ICON | OUTFILE
  !error "VERSION, PROGRAM, HELP_FOLDER, ICON and OUTFILE must be defined"
!endif

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brellix"
!define PROGRAM_FILE "$INSTDIR\bin\brellix.exe"
!define SHORTCUT "$SMPROGRAMS\Brellix.lnk"
; The same program in English, as the Linux desktop entry's second action.
!define SHORTCUT_EN "$SMPROGRAMS\Brellix (English).lnk"

Name "Brellix"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brellix"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Brellix ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Brellix"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Brellix ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Brellix developers"

; The installer and the uninstaller show the program's own icon.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "${PROGRAM_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; Japanese first: it is the program's own language, and the one used where the
; system's language is neither.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString ProgramRunning ${LANG_JAPANESE} "Brellix が動いています。終了してから［再試行］を押してください。"
LangString ProgramRunning ${LANG_ENGLISH} "Brellix is running. Quit it, then press Retry."

; Removes the program file, asking the user to quit a running copy (which
; holds the file) until it can be removed or the user gives up. A silent run
; gives up at once, with the exit status 2.
!macro RemoveProgramFile
  retry:
    ClearErrors
    Delete "${PROGRAM_FILE}"
    IfErrors 0 done
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  done:
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  !insertmacro RemoveProgramFile
  SetOutPath "$INSTDIR\bin"
  File "/oname=brellix.exe" "${PROGRAM}"
  SetOutPath "$INSTDIR\share\brellix"
  File "${HELP_FOLDER}\wendix.hlp"
  File "${HELP_FOLDER}\wendix.en.hlp"

  ; The shortcut starts the program in its own folder.
  SetOutPath "$INSTDIR\bin"
  CreateShortcut "${SHORTCUT}" "${PROGRAM_FILE}" "" "${PROGRAM_FILE}" 0
  CreateShortcut "${SHORTCUT_EN}" "${PROGRAM_FILE}" "--language=en" "${PROGRAM_FILE}" 0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Brellix"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Brellix"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "https://brellix.org"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "${PROGRAM_FILE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only the files the installer put there go: the folders stay where they hold
; anything else, such as a wendix.dat or custom.dat the user put beside the
; program; %APPDATA%\brellix\ is never touched.
Section "Uninstall"
  !insertmacro RemoveProgramFile
  Delete "$INSTDIR\share\brellix\wendix.hlp"
  Delete "$INSTDIR\share\brellix\wendix.en.hlp"
  RMDir "$INSTDIR\share\brellix"
  RMDir "$INSTDIR\share"
  RMDir "$INSTDIR\bin"
  Delete "${SHORTCUT}"
  Delete "${SHORTCUT_EN}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
