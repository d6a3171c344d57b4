; The Windows installer, built on Linux by scripts/package-windows with
; Debian's makensis. Per user, without administrator rights: the program
; under %LOCALAPPDATA%\Programs\Calventa, Start-menu entries for the shell and
; its settings, optional autostart, and an uninstaller that removes what was
; installed and leaves the user's settings (%APPDATA%\Calventa).
;
; makensis -DVERSION=x.y.z -DSTAGE=<folder of files> -DOUTFILE=<setup.exe> installer.nsi
; Silent: setup.exe /S [/AUTOSTART]; uninstall.exe /S

; The program is x64 only, and so is the installer (Wine here has no 32-bit half).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Calventa"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Calventa"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_URL "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Calventa"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "The Calventa authors"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

; The runtime is found where Microsoft documents it: a version under the
; machine's or this user's EdgeUpdate client key.
Function HasWebView2Runtime
  Push $0
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  SetRegView lastused
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
  Exch $0
FunctionEnd

Section "Calventa" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Calventa"
  CreateShortcut "$SMPROGRAMS\Calventa\Calventa.lnk" "$INSTDIR\calventa.exe" "" "$INSTDIR\calventa.exe" 0
  CreateShortcut "$SMPROGRAMS\Calventa\Calventa Settings.lnk" "$INSTDIR\calventa.exe" "settings" "$INSTDIR\calventa.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\calventa.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call HasWebView2Runtime
  Pop $0
  ${If} $0 == ""
    DetailPrint "The Microsoft Edge WebView2 Runtime is not installed: get it from ${WEBVIEW2_URL}"
    MessageBox MB_OK|MB_ICONINFORMATION "Calventa shows its window with the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nGet the Evergreen WebView2 Runtime from ${WEBVIEW2_URL} and install it before you start Calventa." /SD IDOK
  ${EndIf}
SectionEnd

; The same value the settings window's switch writes: the quoted program path.
Section /o "Start Calventa when Windows starts" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Calventa" '"$INSTDIR\calventa.exe"'
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    SectionGetFlags ${SecAutostart} $1
    IntOp $1 $1 | ${SF_SELECTED}
    SectionSetFlags ${SecAutostart} $1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; A running shell would keep its files: ask it to end first.
  ${If} ${FileExists} "$INSTDIR\calventactl.exe"
    nsExec::Exec '"$INSTDIR\calventactl.exe" quit'
    Pop $0
    ${If} $0 == 0
      Sleep 1500
    ${EndIf}
  ${EndIf}

  ; The autostart value, when it starts this installation (the installer or
  ; the settings window wrote it); one pointing elsewhere is the user's.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Calventa"
  ${If} $0 == '"$INSTDIR\calventa.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "Calventa"
  ${EndIf}

  Delete "$SMPROGRAMS\Calventa\Calventa.lnk"
  Delete "$SMPROGRAMS\Calventa\Calventa Settings.lnk"
  RMDir "$SMPROGRAMS\Calventa"

  ; Only what was installed: the file list is the staged folder's.
  !include "${STAGE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
