; The Windows installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Tickwell, a start-menu entry, and an uninstaller
; listed under the user's installed programs. Uninstalling keeps the data
; folder (%APPDATA%\Tickwell: settings, decks, logs) unless the user ticks
; the box for it, or passes /REMOVEDATA to a silent uninstall (/S).
; The WebView2 runtime the windows are drawn with is not bundled: setup looks
; for it first and, when it is missing, says so and offers its download page
; (a silent install goes on without asking); install.log in the program's
; folder keeps what it found.
;
; makensis -DVERSION=x.y.z -DPROGRAM=tickwell.exe -DLOADER=WebView2Loader.dll -DICON=tickwell.ico
;          -DOUTFILE=Tickwell-Setup.exe installer.nsi
Unicode true
; A 64-bit installer for a 64-bit program (and Wine without 32-bit support runs it).
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!define PRODUCT "Tickwell"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tickwell"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where the WebView2 runtime's updater registers the version it installed
; ("pv"), machine-wide (the 32-bit view on 64-bit Windows) or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/#download-section"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

!define MUI_ABORTWARNING
; The program's own icon on the installer and the uninstaller.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tickwell.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.DataPage un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var RemoveData
Var RemoveDataBox
Var WebViewVersion  ; "" when no runtime is registered
Var WebViewWhere    ; the key it was found under
Var WebViewChoice   ; what happened when it was missing

; Takes the version under ROOT\KEY when none was found yet; an empty version
; or 0.0.0.0 is what an uninstalled runtime leaves.
!macro FindWebViewUnder ROOT KEY
  ${If} $WebViewVersion == ""
    ClearErrors
    ReadRegStr $0 ${ROOT} "${KEY}" "pv"
    ${IfNot} ${Errors}
    ${AndIf} $0 != ""
    ${AndIf} $0 != "0.0.0.0"
      StrCpy $WebViewVersion $0
      StrCpy $WebViewWhere "${ROOT}\${KEY}"
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  StrCpy $WebViewVersion ""
  SetRegView 64
  !insertmacro FindWebViewUnder HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}"
  !insertmacro FindWebViewUnder HKLM "SOFTWARE\${WEBVIEW2_CLIENT}"
  !insertmacro FindWebViewUnder HKCU "Software\${WEBVIEW2_CLIENT}"
  ${If} $WebViewVersion != ""
    Return
  ${EndIf}
  ${If} ${Silent}
    StrCpy $WebViewChoice "silent install: went on without asking"
    Return
  ${EndIf}
  MessageBox MB_YESNOCANCEL|MB_ICONEXCLAMATION "Tickwell needs the Microsoft Edge WebView2 Runtime to show its windows, \
and it was not found on this computer.$\r$\n$\r$\nThe runtime is free from Microsoft. Choose Yes to open its \
download page (${WEBVIEW2_PAGE}) and go on with setup; install the Evergreen runtime before you start \
Tickwell. Choose No to go on without it, or Cancel to stop setup." IDYES openPage IDNO goOn
  Abort
  openPage:
    ExecShell "open" "${WEBVIEW2_PAGE}"
    StrCpy $WebViewChoice "the user opened the download page and went on"
    Return
  goOn:
    StrCpy $WebViewChoice "the user went on without it"
FunctionEnd

; What setup found, in the details and in install.log.
Function LogWebView
  ${If} $WebViewVersion != ""
    StrCpy $1 "WebView2 runtime: found, version $WebViewVersion ($WebViewWhere)"
  ${Else}
    StrCpy $1 "WebView2 runtime: not found under HKLM\SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}, \
HKLM\SOFTWARE\${WEBVIEW2_CLIENT} or HKCU\Software\${WEBVIEW2_CLIENT}; $WebViewChoice; \
download page ${WEBVIEW2_PAGE}"
  ${EndIf}
  DetailPrint $1
  FileOpen $0 "$INSTDIR\install.log" w
  FileWrite $0 "Tickwell ${VERSION} installed in $INSTDIR$\r$\n$1$\r$\n"
  FileClose $0
FunctionEnd

Section "Tickwell"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; A running copy holds its files: ask it to end first.
  nsExec::Exec '"$SYSDIR\taskkill.exe" /IM tickwell.exe'
  File "/oname=tickwell.exe" "${PROGRAM}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  Call LogWebView
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tickwell.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tickwell.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  StrCpy $RemoveData 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

Function un.DataPage
  !insertmacro MUI_HEADER_TEXT "Your data" "Settings, decks and logs are kept unless you remove them."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateCheckbox} 0 0 100% 12u "Also remove my settings, decks and logs ($APPDATA\${PRODUCT})"
  Pop $RemoveDataBox
  ${If} $RemoveData == 1
    ${NSD_Check} $RemoveDataBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $RemoveDataBox $RemoveData
  ${If} $RemoveData == ${BST_CHECKED}
    StrCpy $RemoveData 1
  ${Else}
    StrCpy $RemoveData 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  nsExec::Exec '"$SYSDIR\taskkill.exe" /IM tickwell.exe'
  Delete "$INSTDIR\tickwell.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$INSTDIR\install.log"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; The program's own start-at-sign-in entry goes with it.
  DeleteRegValue HKCU "${RUN_KEY}" "tickwell"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The web view's profile is a cache, not the user's data.
  RMDir /r "$LOCALAPPDATA\${PRODUCT}\WebView2"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
  ${If} $RemoveData == 1
    RMDir /r "$APPDATA\${PRODUCT}"
  ${EndIf}
SectionEnd
