; The Deckscour installer for 64-bit Windows, made by scripts/windows:
;   makensis -DVERSION=1.0 -DSOURCE=<portable folder> -DOUTFILE=<setup.exe> deckscour.nsi
;     -DLISTS=<folder of files.nsh and unfiles.nsh, what is installed and removed>
;
; Installs for all users under Program Files when it may (an administrator),
; otherwise for the current user under %LOCALAPPDATA%\Programs; /AllUsers or
; /CurrentUser choose. /S installs silently, and so does the uninstaller.
; The uninstaller removes what was installed and nothing else.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel highest
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh

!define APP "Deckscour"
!define PROGID "Deckscour.Presentation"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Deckscour"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"

!define MUI_FINISHPAGE_RUN "$INSTDIR\deckscour.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers

; All users where the caller may write there and did not ask otherwise.
!macro ChooseUsers un
Function ${un}ChooseUsers
  SetRegView 64
  ${GetParameters} $0
  UserInfo::GetAccountType
  Pop $1
  StrCpy $AllUsers 0
  ${If} $1 == "Admin"
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd
!macroend
!insertmacro ChooseUsers ""
!insertmacro ChooseUsers "un."

Function .onInit
  Call ChooseUsers
  ; /D= given on the command line wins over these.
  ${If} $INSTDIR == "$PROGRAMFILES64\${APP}"
  ${AndIf} $AllUsers == 0
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${APP}"
  ${EndIf}
FunctionEnd

Function un.onInit
  Call un.ChooseUsers
FunctionEnd

; "Open with Deckscour" for one presentation type.
!macro OpenWith ext
  WriteRegStr SHCTX "Software\Classes\${ext}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\Applications\deckscour.exe\SupportedTypes" "${ext}" ""
!macroend
!macro NoOpenWith ext
  DeleteRegValue SHCTX "Software\Classes\${ext}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${ext}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${ext}"
!macroend

Section "Deckscour"
  SetOutPath "$INSTDIR"
  !include "${LISTS}/files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\deckscour.exe"

  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "Presentation"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open" "FriendlyAppName" "${APP}"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\deckscour.exe" -- "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\deckscour.exe" "FriendlyAppName" "${APP}"
  WriteRegStr SHCTX "Software\Classes\Applications\deckscour.exe\shell\open\command" "" '"$INSTDIR\deckscour.exe" -- "%1"'
  !insertmacro OpenWith .ppt
  !insertmacro OpenWith .pptx
  !insertmacro OpenWith .pptm
  !insertmacro OpenWith .pps
  !insertmacro OpenWith .ppsx
  !insertmacro OpenWith .ppsm
  !insertmacro OpenWith .pot
  !insertmacro OpenWith .potx
  !insertmacro OpenWith .potm
  !insertmacro OpenWith .odp

  ${If} $AllUsers == 1
    StrCpy $0 "/AllUsers"
  ${Else}
    StrCpy $0 "/CurrentUser"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Quillmark"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\deckscour.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" $0 /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $1
  ; SHCNE_ASSOCCHANGED: Explorer shows the new "Open with" entries.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  !include "${LISTS}/unfiles.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  !insertmacro NoOpenWith .ppt
  !insertmacro NoOpenWith .pptx
  !insertmacro NoOpenWith .pptm
  !insertmacro NoOpenWith .pps
  !insertmacro NoOpenWith .ppsx
  !insertmacro NoOpenWith .ppsm
  !insertmacro NoOpenWith .pot
  !insertmacro NoOpenWith .potx
  !insertmacro NoOpenWith .potm
  !insertmacro NoOpenWith .odp
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\deckscour.exe"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
