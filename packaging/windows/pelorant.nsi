; The client's NSIS installer, built by makensis (scripts/package-windows) with VERSION (major.minor.patch),
; STAGE (the folder that holds the files to install) and OUTFILE defined.
;
; Command line, besides NSIS's own /S (silent) and /D=folder:
;   /P        passive: the progress only, no questions
;   /UPDATE   an update of the installed client: its folder, no questions
;   /R        start the client once installed
;   /ARGS ... everything after it is the command line the client starts with
; Options come before /ARGS; whatever follows it is the client's.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorant"

Name "Pelorant"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Pelorant"
; An update goes where the installed client is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Pelorant ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Pelorant"
VIAddVersionKey "CompanyName" "pelorant"
VIAddVersionKey "FileDescription" "Pelorant ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "pelorant"

Var Passive
Var Update
Var Relaunch
Var LaunchArgs

!define MUI_ICON "${STAGE}\icon.ico"
!define MUI_UNICON "${STAGE}\icon.ico"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnlessAsked
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFinishPage
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Pelorant"
!define MUI_FINISHPAGE_RUN_FUNCTION StartClient
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Reads the options in front of /ARGS, and the text after it.
Function .onInit
  ${GetParameters} $0
  StrCpy $Passive 0
  StrCpy $Update 0
  StrCpy $Relaunch 0
  StrCpy $LaunchArgs ""
  ${Do}
    ; The next word: up to the next space.
    ${Do}
      StrCpy $1 $0 1
      ${IfThen} $1 != " " ${|} ${ExitDo} ${|}
      StrCpy $0 $0 "" 1
    ${Loop}
    ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
    StrCpy $2 0
    ${Do}
      StrCpy $1 $0 1 $2
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $1 == " " ${|} ${ExitDo} ${|}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $1 $0 $2
    StrCpy $0 $0 "" $2
    ${If} $1 == "/ARGS"
      ; The one space that separates it from the client's command line.
      StrCpy $LaunchArgs $0 "" 1
      ${ExitDo}
    ${ElseIf} $1 == "/P"
      StrCpy $Passive 1
    ${ElseIf} $1 == "/UPDATE"
      StrCpy $Update 1
    ${ElseIf} $1 == "/R"
      StrCpy $Relaunch 1
    ${EndIf}
  ${Loop}
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipUnlessAsked
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; Passive, or started already.
Function SkipFinishPage
  ${If} $Passive == 1
  ${OrIf} $Relaunch == 1
    Abort
  ${EndIf}
FunctionEnd

; A file of the installed client, replaced even when a process still holds it after the wait: the old file is
; moved aside, which Windows allows for a program that runs, and goes at the next start of Windows.
!macro InstallClientFile name
  ${If} ${FileExists} "$INSTDIR\${name}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${name}" a
    ${If} ${Errors}
      Delete "$INSTDIR\${name}.old"
      Rename "$INSTDIR\${name}" "$INSTDIR\${name}.old"
      Delete /REBOOTOK "$INSTDIR\${name}.old"
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  File "${STAGE}\${name}"
!macroend

; Starts the installed client with $LaunchArgs as the user of the desktop, not with the installer's
; administrator rights: the client runs with the token of the desktop's shell, as Windows' own
; CreateProcessWithTokenW sample does. Where there is no shell to take it from, the installer starts it itself.
Function StartClient
  StrCpy $0 '"$INSTDIR\pelorant.exe" $LaunchArgs'
  StrCpy $9 0
  System::Call "user32::GetShellWindow() p .r1"
  ${If} $1 P<> 0
    System::Call "user32::GetWindowThreadProcessId(p r1, *i .r2) i"
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call "kernel32::OpenProcess(i 0x1000, i 0, i r2) p .r3"
    ${If} $3 P<> 0
      ; TOKEN_DUPLICATE, then TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
      ; TOKEN_ADJUST_SESSIONID for a primary token at impersonation level.
      System::Call "advapi32::OpenProcessToken(p r3, i 0x2, *p .r4) i .r5"
      ${If} $5 <> 0
        System::Call "advapi32::DuplicateTokenEx(p r4, i 0x18B, p 0, i 2, i 1, *p .r6) i .r5"
        ${If} $5 <> 0
          ; STARTUPINFOW (104 bytes, its size first) and PROCESS_INFORMATION (24 bytes), zeroed.
          System::Alloc 104
          Pop $7
          System::Call "*$7(i 104)"
          System::Alloc 24
          Pop $8
          System::Call "advapi32::CreateProcessWithTokenW(p r6, i 0, p 0, w r0, i 0, p 0, w '$INSTDIR', p r7, p r8) i .r9"
          ${If} $9 <> 0
            System::Call "*$8(p .r1, p .r2)"
            System::Call "kernel32::CloseHandle(p r1)"
            System::Call "kernel32::CloseHandle(p r2)"
          ${EndIf}
          System::Free $7
          System::Free $8
          System::Call "kernel32::CloseHandle(p r6)"
        ${EndIf}
        System::Call "kernel32::CloseHandle(p r4)"
      ${EndIf}
      System::Call "kernel32::CloseHandle(p r3)"
    ${EndIf}
  ${EndIf}
  ${If} $9 == 0
    Exec $0
  ${EndIf}
FunctionEnd

Section "Pelorant"
  SetShellVarContext all
  ; The client that started the update ends right after starting the installer.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\wait_until_free.exe" "${STAGE}\wait_until_free.exe"
  ExecWait '"$PLUGINSDIR\wait_until_free.exe" "$INSTDIR\pelorant.exe"'
  ; The machine-wide folder with rules of its own: users read it only.
  File "/oname=$PLUGINSDIR\machine_folder.exe" "${STAGE}\machine_folder.exe"
  ExecWait '"$PLUGINSDIR\machine_folder.exe"' $0
  ${If} $0 != 0
    Abort "No se pudo preparar la carpeta de Pelorant en ProgramData."
  ${EndIf}

  SetOutPath "$INSTDIR"
  !insertmacro InstallClientFile "pelorant.exe"
  !insertmacro InstallClientFile "WebView2Loader.dll"
  !insertmacro InstallClientFile "libsodium.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Pelorant.lnk" "$INSTDIR\pelorant.exe" "" "$INSTDIR\pelorant.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pelorant"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "pelorant"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelorant.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${If} $Relaunch == 1
    Call StartClient
  ${EndIf}
SectionEnd

; What the installer put there, and nothing else: the kiosk record in ProgramData stays.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Pelorant.lnk"
  ; A client that still runs keeps its files until the next start of Windows.
  Delete /REBOOTOK "$INSTDIR\pelorant.exe"
  Delete /REBOOTOK "$INSTDIR\WebView2Loader.dll"
  Delete /REBOOTOK "$INSTDIR\libsodium.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
